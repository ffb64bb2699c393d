#!/usr/bin/env python3
"""Fails on any include that reaches above its target's floor or outside what the target links.

Reads the table the configure step writes (one line a target: name, floor index, floor name, kind, include dirs,
sources, headers, folders, links) and checks every include of every file under the given trees, quoted or in
angle brackets. A file belongs to the targets that list it, a header to the targets that build its .cpp, any
other file to the one target that names its nearest folder among its FOLDERS; a file that belongs to no target
is a fault. An include is resolved as the compiler resolves it (a quoted one beside the file first, then along
the include dirs of the target and of what it links), else along the include dirs of every target, so that a
header of a target not linked is charged too; an include that names no file of the tree (a system, Qt or test
framework header) is passed over. The file it names must belong to the target or to its link closure; no target
may link one of a higher floor, nor itself through what it links; and the top folders of a tree must not include
each other in a loop (one loop is named at a time).

Usage: includes_stay_on_their_floors.py <layers.txt> <tree>...
"""
import graphlib
import os
import re
import sys
from collections import defaultdict

INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
SUFFIXES = (".h", ".hpp", ".c", ".cpp", ".cc", ".inc")


def split(field):
    return [item for item in field.split(";") if item]


def load(path):
    targets = {}
    with open(path, encoding="utf-8") as table:
        for line in table:
            name, floor, floor_name, kind, includes, sources, headers, folders, links = \
                line.rstrip("\n").split("\t")
            targets[name] = {
                "floor": int(floor),
                "floor_name": floor_name,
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
                return folders[folder] if len(folders[folder]) == 1 else set()
            folder = os.path.dirname(folder)
        return set()

    return owners


def floor(targets, name):
    return f"{targets[name]['floor_name']} ({targets[name]['floor']})"


def main():
    targets = load(sys.argv[1])
    trees = [os.path.realpath(tree) for tree in sys.argv[2:]]
    owners = owners_of(targets)
    closures = {name: closure(targets, name) for name in targets}
    every_dir = sorted({d for target in targets.values() for d in target["includes"]})
    faults = []
    for name, target in sorted(targets.items()):
        if name in closures[name]:
            faults.append(f"{name} links itself through what it links")
        for dep in target["deps"]:
            if targets[dep]["floor"] > target["floor"]:
                faults.append(f"{name} (floor {floor(targets, name)}) links {dep} of the higher floor "
                              f"{floor(targets, dep)}")
    # Top folder of a tree -> top folders of the same tree that its files include.
    reaches = defaultdict(set)
    for tree in trees:
        for root, _, files in os.walk(tree):
            for file in sorted(files):
                if not file.endswith(SUFFIXES):
                    continue
                path = os.path.join(root, file)
                shown = os.path.relpath(path, os.path.dirname(tree))
                held = owners(path)
                if not held:
                    faults.append(f"{shown}: belongs to no target (list it, or name its folder in FOLDERS)")
                for name in sorted(held):
                    faults += check(path, shown, name, targets, closures, owners, every_dir, trees, reaches)
    faults += loops(reaches)
    if faults:
        print("includes that do not run downward:", file=sys.stderr)
        for fault in faults:
            print("  " + fault, file=sys.stderr)
        return 1
    return 0


def top_folder(path, trees):
    for tree in trees:
        if path.startswith(tree + os.sep):
            rest = os.path.relpath(path, tree).split(os.sep)
            return os.path.join(tree, rest[0]) if len(rest) > 1 else None
    return None


def check(path, shown, name, targets, closures, owners, every_dir, trees, reaches):
    faults = []
    reach = closures[name] | {name}
    dirs = []
    for other in [name] + sorted(closures[name]):
        dirs += targets[other]["includes"]
    dirs += every_dir
    beside = [os.path.dirname(path)]
    here = top_folder(os.path.realpath(path), trees)
    with open(path, encoding="utf-8", errors="replace") as source:
        for number, line in enumerate(source, 1):
            match = INCLUDE.match(line)
            if not match:
                continue
            bracket, spelled = match[1], match[2]
            found = next((os.path.join(d, spelled) for d in (beside + dirs if bracket == '"' else dirs)
                          if os.path.isfile(os.path.join(d, spelled))), None)
            if found is None:
                continue
            there = top_folder(os.path.realpath(found), trees)
            if here and there and here != there:
                reaches[here].add(there)
            held = owners(found)
            if not held or held & reach:
                continue
            where = f"{shown}:{number}: {name} (floor {floor(targets, name)}) includes"
            shown_include = f"{bracket}{spelled}{'>' if bracket == '<' else bracket}"
            for other in sorted(held):
                why = ("a higher floor" if targets[other]["floor"] > targets[name]["floor"]
                       else "outside its link closure")
                faults.append(f"{where} {shown_include} of {other} (floor {floor(targets, other)}): {why}")
    return faults


def loops(reaches):
    """A loop of top folders that include one another, if there is one."""
    try:
        graphlib.TopologicalSorter(reaches).prepare()
    except graphlib.CycleError as error:
        cycle = error.args[1][:-1]  # the first folder stands again at the end
        return [f"folders that include each other: {', '.join(sorted(os.path.basename(f) for f in cycle))}"]
    return []


if __name__ == "__main__":
    sys.exit(main())
