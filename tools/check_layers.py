#!/usr/bin/env python3
"""Checks that includes run one way through the tree's layers and that nothing includes itself
through others: no loop of files, and no loop of folders.

Layers, lowest first: platform/, libs/, shared/, games/, then modules/ and launcher/ side by side
(each module folder on its own: none includes another's, and the launcher includes none of them),
then the programs around them (data/, tools/, bench/). A file may include what its own folder or a
lower layer holds. Tests count with the folder they sit in.

Where a name belongs to headers of several folders (every module has a ChildUnit.h), the header the
compiler took is read from the build's dependency records (`ninja -t deps` in build/, or the folder
given as the first argument); without them every header of that name counts.

Run from anywhere; prints every breach and exits 1 when there is one.
"""
import os
import re
import subprocess
import sys

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LAYERS = {"platform": 0, "libs": 1, "shared": 2, "games": 3, "modules": 4, "launcher": 4,
          "data": 5, "tools": 5, "bench": 5}
# Folders whose subfolders are units of their own (platform/db, modules/learn).
SPLIT = {"platform", "libs", "games", "modules"}
SOURCE = re.compile(r"\.(h|hpp|c|cc|cpp|inc)$")
INCLUDE = re.compile(r'^\s*#\s*include\s*"([^"]+)"', re.M)


def unit(path):
    parts = path.split("/")
    top = parts[0]
    return "/".join(parts[:2]) if top in SPLIT and len(parts) > 2 else top


def layer(path):
    return LAYERS.get(path.split("/")[0], 99)


def compiled_together(build):
    """The tree's files of each compiled source, as the build last recorded them."""
    try:
        out = subprocess.run(["ninja", "-C", build, "-t", "deps"], capture_output=True, text=True,
                             check=True).stdout
    except (OSError, subprocess.CalledProcessError):
        return []
    sources, current = [], None
    for line in out.splitlines():
        if not line.startswith(" "):
            current = set()
            sources.append(current)
        elif current is not None:
            path = os.path.relpath(os.path.normpath(os.path.join(build, line.strip())), ROOT)
            if not path.startswith(".."):
                current.add(path)
    return sources


def loops(graph):
    """The groups of nodes that reach each other (Tarjan's strongly connected components)."""
    index, low, stack, on, found = {}, {}, [], set(), []

    def enter(v, work):
        index[v] = low[v] = len(index)
        stack.append(v)
        on.add(v)
        work.append((v, iter(sorted(graph.get(v, ())))))

    for start in sorted(graph):
        if start in index:
            continue
        work = []
        enter(start, work)
        while work:
            node, nexts = work[-1]
            for w in nexts:
                if w not in index:
                    enter(w, work)
                    break
                if w in on:
                    low[node] = min(low[node], index[w])
            else:
                work.pop()
                if work:
                    low[work[-1][0]] = min(low[work[-1][0]], low[node])
                if low[node] == index[node]:
                    group = []
                    while True:
                        w = stack.pop()
                        on.discard(w)
                        group.append(w)
                        if w == node:
                            break
                    if len(group) > 1 or node in graph.get(node, ()):
                        found.append(sorted(group))
    return found


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build")
    sources = compiled_together(build)
    listed = subprocess.run(["git", "ls-files", "--cached", "--others", "--exclude-standard"], cwd=ROOT,
                            capture_output=True, text=True, check=True).stdout.split()
    files = sorted({f for f in listed if SOURCE.search(f) and os.path.isfile(os.path.join(ROOT, f))})
    by_suffix = {}
    for f in files:
        parts = f.split("/")
        for i in range(len(parts)):
            by_suffix.setdefault("/".join(parts[i:]), []).append(f)

    edges = {f: set() for f in files}
    folders = {}
    breaches, unresolved = [], set()
    for f in files:
        with open(os.path.join(ROOT, f), encoding="utf-8", errors="replace") as src:
            text = src.read()
        for name in INCLUDE.findall(text):
            near = os.path.normpath(os.path.join(os.path.dirname(f), name))
            if near in edges:
                found = [near]
            else:
                found = by_suffix.get(name, [])
                # Among several headers of one name the includer's own unit wins (its include path
                # comes first), else the one the compiler took beside this file.
                own = [c for c in found if unit(c) == unit(f)]
                if own:
                    found = own
                elif len(found) > 1:
                    taken = [c for c in found if any(f in s and c in s for s in sources)]
                    found = taken or found
            if not found:
                unresolved.add((f, name))
                continue
            for target in found:
                edges[f].add(target)
                if unit(target) == unit(f):
                    continue
                folders.setdefault(unit(f), set()).add(unit(target))
                up = layer(target) > layer(f)
                beside = layer(target) == layer(f) == LAYERS["modules"]
                if up or beside:
                    breaches.append(f"{f}: includes \"{name}\" of {unit(target)}"
                                    f" ({'a higher layer' if up else 'a folder beside it'})")

    file_loops, folder_loops = loops(edges), loops(folders)
    for b in breaches:
        print(b)
    for group in file_loops:
        print("files including each other: " + ", ".join(group))
    for group in folder_loops:
        print("folders including each other: " + ", ".join(group))
    for f, name in sorted(unresolved):
        print(f"note: {f}: \"{name}\" is no file of the tree (generated or outside)")
    print(f"{len(files)} files, {sum(len(e) for e in edges.values())} includes, {len(folders)} folders including others: "
          f"{len(breaches)} against the layers, {len(file_loops)} loops of files, "
          f"{len(folder_loops)} loops of folders")
    return 1 if breaches or file_loops or folder_loops else 0


if __name__ == "__main__":
    sys.exit(main())
