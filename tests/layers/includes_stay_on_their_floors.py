#!/usr/bin/env python3
"""Fails on any include that reaches above its target's floor or outside what the target links.

Reads the table the configure step writes (one line a target: name, floor, kind, include dirs, sources, headers,
folders, links) and checks every quoted include of every file under the given trees. A file belongs to the
targets that list it, a header to the targets that build its .cpp, any other file to the target owning its
nearest folder. An include is resolved as the compiler resolves it (beside the file, then along the include
dirs of the target and of what it links), else along the include dirs of every target, so that a header of a
target not linked is charged too; the file it names must belong to the target or to its link closure, and no
target may link one of a higher floor.
Usage: includes_stay_on_their_floors.py <layers.txt> <tree>...
"""
import os
import re
import sys
from collections import defaultdict

INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"')
SUFFIXES = (".h", ".hpp", ".c", ".cpp", ".cc", ".inc")


def split(field):
    return [item for item in field.split(";") if item]


def load(path):
    targets = {}
    with open(path, encoding="utf-8") as table:
        for line in table:
            name, floor, kind, includes, sources, headers, folders, links = line.rstrip("\n").split("\t")
            targets[name] = {
                "floor": int(floor),
                "kind": kind,
                "includes": split(includes),
                "sources": split(sources),
                "headers": split(headers),
                "folders": split(folders),
                "links": links,
            }
    # Links may stand inside generator expressions ($<LINK_ONLY:x>): any name of the table counts.
    for target in targets.values():
        words = set(re.findall(r"[A-Za-z0-9_:.+-]+", target["links"]))
        target["deps"] = sorted(words & targets.keys())
    return targets


def closure(targets, name):
    seen, todo = set(), [name]
    while todo:
        for dep in targets[todo.pop()]["deps"]:
            if dep not in seen:
                seen.add(dep)
                todo.append(dep)
    return seen


def owners_of(targets):
    listed, stems = defaultdict(set), defaultdict(set)
    for name, target in targets.items():
        for path in target["sources"] + target["headers"]:
            listed[os.path.realpath(path)].add(name)
        for path in target["sources"]:
            stems[os.path.splitext(os.path.realpath(path))[0]].add(name)
    folders = defaultdict(set)
    for name, target in targets.items():
        for folder in target["folders"]:
            folders[os.path.realpath(folder)].add(name)

    def owners(path):
        path = os.path.realpath(path)
        if path in listed:
            return listed[path]
        stem = os.path.splitext(path)[0]
        if stem in stems:
            return stems[stem]
        folder = os.path.dirname(path)
        while folder != os.path.dirname(folder):
            if folder in folders:
                made = {n for n in folders[folder] if targets[n]["kind"] != "INTERFACE_LIBRARY"}
                return made if len(made) == 1 else set()
            folder = os.path.dirname(folder)
        return set()

    return owners


def main():
    targets = load(sys.argv[1])
    owners = owners_of(targets)
    closures = {name: closure(targets, name) for name in targets}
    every_dir = sorted({d for target in targets.values() for d in target["includes"]})
    faults = []
    for name, target in sorted(targets.items()):
        for dep in target["deps"]:
            if targets[dep]["floor"] > target["floor"]:
                faults.append(f"{name} (floor {target['floor']}) links {dep} of the higher floor "
                              f"{targets[dep]['floor']}")
    for tree in sys.argv[2:]:
        for root, _, files in os.walk(tree):
            for file in sorted(files):
                if not file.endswith(SUFFIXES):
                    continue
                path = os.path.join(root, file)
                shown = os.path.relpath(path, os.path.dirname(os.path.abspath(tree)))
                for name in sorted(owners(path)):
                    faults += check(path, shown, name, targets, closures, owners, every_dir)
    if faults:
        print("includes that do not run downward:", file=sys.stderr)
        for fault in faults:
            print("  " + fault, file=sys.stderr)
        return 1
    return 0


def check(path, shown, name, targets, closures, owners, every_dir):
    faults = []
    reach = closures[name] | {name}
    dirs = [os.path.dirname(path)]
    for other in [name] + sorted(closures[name]):
        dirs += targets[other]["includes"]
    dirs += every_dir
    with open(path, encoding="utf-8", errors="replace") as source:
        for number, line in enumerate(source, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            found = next((os.path.join(d, match[1]) for d in dirs
                          if os.path.isfile(os.path.join(d, match[1]))), None)
            if found is None:
                continue
            held = owners(found)
            if not held or held & reach:
                continue
            where = f"{shown}:{number}: {name} (floor {targets[name]['floor']}) includes"
            for other in sorted(held):
                floor = targets[other]["floor"]
                why = "a higher floor" if floor > targets[name]["floor"] else "outside its link closure"
                faults.append(f"{where} \"{match[1]}\" of {other} (floor {floor}): {why}")
    return faults


if __name__ == "__main__":
    sys.exit(main())
