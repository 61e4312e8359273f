#!/usr/bin/env python3
"""Checks the module structure under src/.

A module is a folder whose CMakeLists.txt adds a library or program; a file
belongs to the nearest such folder above it. A module may include only its own
headers and those of modules it links (directly or through their links), and
the link graph has no cycle. Prints every offending include as
file:line and exits 1; exits 0 when the tree is clean.

usage: check_structure.py [ROOT]   (ROOT holds src/; default: this repository)
"""

import re
import sys
from pathlib import Path

SOURCE_SUFFIXES = {".h", ".hpp", ".cpp", ".cc", ".inc"}
TARGET_RE = re.compile(r"\badd_(library|executable)\s*\(\s*([A-Za-z0-9_.+-]+)")
LINK_RE = re.compile(r"\btarget_link_libraries\s*\(([^)]*)\)", re.S)
INCLUDE_RE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
LINK_KEYWORDS = {"PUBLIC", "PRIVATE", "INTERFACE", "LINK_PUBLIC", "LINK_PRIVATE", "LINK_INTERFACE_LIBRARIES"}


def strip_comments(text):
    return "\n".join(line.split("#", 1)[0] for line in text.splitlines())


def read_modules(src):
    """Returns ({folder: target}, {target: set of linked targets})."""
    folders = {}
    links = {}
    for cmake in sorted(src.rglob("CMakeLists.txt")):
        text = strip_comments(cmake.read_text())
        targets = [m.group(2) for m in TARGET_RE.finditer(text)]
        if targets:
            # One folder, one module: the first target names it.
            folders[cmake.parent] = targets[0]
        for target in targets:
            links.setdefault(target, set())
        for m in LINK_RE.finditer(text):
            words = m.group(1).split()
            if words:
                links.setdefault(words[0], set()).update(w for w in words[1:] if w not in LINK_KEYWORDS)
    modules = set(folders.values())
    return folders, {t: {d for d in deps if d in modules} for t, deps in links.items() if t in modules}


def owner(path, folders):
    for folder in [path.parent, *path.parent.parents]:
        if folder in folders:
            return folders[folder]
    return None


def find_cycle(links):
    """Returns one cycle as a list of targets (first == last), or None."""
    state = {}
    stack = []

    def visit(target):
        state[target] = "open"
        stack.append(target)
        for dep in sorted(links.get(target, ())):
            if state.get(dep) == "open":
                return stack[stack.index(dep):] + [dep]
            if dep not in state:
                cycle = visit(dep)
                if cycle:
                    return cycle
        stack.pop()
        state[target] = "done"
        return None

    for target in sorted(links):
        if target not in state:
            cycle = visit(target)
            if cycle:
                return cycle
    return None


def reachable(links):
    closure = {}

    def walk(target, seen):
        for dep in links.get(target, ()):
            if dep not in seen:
                seen.add(dep)
                walk(dep, seen)
        return seen

    for target in links:
        closure[target] = walk(target, set())
    return closure


def resolve(include, quote, source, src):
    candidates = [src / include]
    if quote == '"':
        candidates.insert(0, source.parent / include)
    for candidate in candidates:
        if candidate.is_file():
            return candidate.resolve()
    return None


def check(root):
    src = (root / "src").resolve()
    folders, links = read_modules(src)
    problems = []
    cycle = find_cycle(links)
    if cycle:
        problems.append("link cycle: " + " -> ".join(cycle))
    closure = reachable(links)
    for source in sorted(p for p in src.rglob("*") if p.suffix in SOURCE_SUFFIXES and p.is_file()):
        module = owner(source, folders)
        if module is None:
            continue
        for number, line in enumerate(source.read_text(errors="replace").splitlines(), 1):
            m = INCLUDE_RE.match(line)
            if not m:
                continue
            header = resolve(m.group(2), m.group(1), source, src)
            if header is None:
                continue
            reached = owner(header, folders)
            if reached is None or reached == module or reached in closure.get(module, ()):
                continue
            problems.append(f"{source.relative_to(src.parent)}:{number}: {module} includes {m.group(2)} "
                            f"of {reached}, which it does not link")
    return problems


def main(argv):
    root = Path(argv[1]) if len(argv) > 1 else Path(__file__).resolve().parent.parent
    problems = check(root)
    for problem in problems:
        print(problem)
    if problems:
        print(f"structure: {len(problems)} problem(s)")
        return 1
    print("structure: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
