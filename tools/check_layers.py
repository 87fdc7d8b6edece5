#!/usr/bin/env python3
"""Checks that includes run one way through the tree's layers and that no files include each other
in a loop.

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
    units, current = [], None
    for line in out.splitlines():
        if not line.startswith(" "):
            current = set()
            units.append(current)
        elif current is not None:
            path = os.path.relpath(os.path.normpath(os.path.join(build, line.strip())), ROOT)
            if not path.startswith(".."):
                current.add(path)
    return units


def main():
    build = sys.argv[1] if len(sys.argv) > 1 else os.path.join(ROOT, "build")
    units = compiled_together(build)
    files = subprocess.run(["git", "ls-files", "--cached", "--others", "--exclude-standard"], cwd=ROOT, capture_output=True, text=True,
                           check=True).stdout.split()
    files = sorted({f for f in files if SOURCE.search(f) and os.path.isfile(os.path.join(ROOT, f))})
    by_suffix = {}
    for f in files:
        parts = f.split("/")
        for i in range(len(parts)):
            by_suffix.setdefault("/".join(parts[i:]), []).append(f)

    edges = {f: set() for f in files}
    breaches = []
    unresolved = set()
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
                # comes first); anything else is named as found.
                own = [c for c in found if unit(c) == unit(f)]
                if own:
                    found = own
                elif len(found) > 1:
                    taken = [c for c in found if any(f in u and c in u for u in units)]
                    found = taken or found
            if not found:
                unresolved.add((f, name))
                continue
            for target in found:
                edges[f].add(target)
                if unit(target) == unit(f):
                    continue
                up = layer(target) > layer(f)
                side = layer(target) == layer(f) and layer(f) in (LAYERS["modules"],)
                if up or side:
                    breaches.append(f"{f}: includes \"{name}\" of {unit(target)}"
                                    f" ({'a higher layer' if up else 'a folder beside it'})")

    # Loops of files including each other (Tarjan's strongly connected components).
    index, low, stack, on, loops = {}, {}, [], set(), []
    counter = [0]

    def visit(v):
        work = [(v, iter(sorted(edges[v])))]
        index[v] = low[v] = counter[0]
        counter[0] += 1
        stack.append(v)
        on.add(v)
        while work:
            node, it = work[-1]
            advanced = False
            for w in it:
                if w not in index:
                    index[w] = low[w] = counter[0]
                    counter[0] += 1
                    stack.append(w)
                    on.add(w)
                    work.append((w, iter(sorted(edges[w]))))
                    advanced = True
                    break
                if w in on:
                    low[node] = min(low[node], index[w])
            if advanced:
                continue
            work.pop()
            if work:
                low[work[-1][0]] = min(low[work[-1][0]], low[node])
            if low[node] == index[node]:
                comp = []
                while True:
                    w = stack.pop()
                    on.discard(w)
                    comp.append(w)
                    if w == node:
                        break
                if len(comp) > 1 or node in edges[node]:
                    loops.append(sorted(comp))

    for f in sorted(edges):
        if f not in index:
            visit(f)

    for b in breaches:
        print(b)
    for comp in loops:
        print("include loop: " + " <-> ".join(comp))
    for f, name in sorted(unresolved):
        print(f"note: {f}: \"{name}\" is no file of the tree (generated or outside)")
    print(f"{len(files)} files, {sum(len(e) for e in edges.values())} includes: "
          f"{len(breaches)} against the layers, {len(loops)} loops")
    return 1 if breaches or loops else 0


if __name__ == "__main__":
    sys.exit(main())
