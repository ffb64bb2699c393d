#!/usr/bin/env python3
"""Fails unless CTest starts every test of the build tree through the launcher that gives it a home of its own.

Usage: every_test_has_a_home.py <ctest> <build-dir> <launcher>
"""
import json
import os
import subprocess
import sys


def main():
    ctest, build, launcher = sys.argv[1:4]
    listing = subprocess.run([ctest, "--test-dir", build, "--show-only=json-v1"], check=True,
                             capture_output=True, text=True).stdout
    tests = json.loads(listing)["tests"]
    bare = [t["name"] for t in tests
            if not t.get("command") or os.path.realpath(t["command"][0]) != os.path.realpath(launcher)]
    if not tests:
        print("no tests listed")
        return 1
    for name in bare:
        print(f"{name} runs without a home of its own")
    return 1 if bare else 0


if __name__ == "__main__":
    sys.exit(main())
