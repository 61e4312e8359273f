#!/usr/bin/env python3
"""Draws the module diagram of docs/ARCHITECTURE.md from src/layers.txt.

One line a layer, top first: the folders (under src/) of its modules, and the
comment the layer's line carries in layers.txt. A module links only modules on
lower lines (scripts/check_structure.py holds that), so the diagram is the
dependency direction. The diagram sits between two marker lines of the document.

usage: module_diagram.py [--check | --write] [ROOT]
  (no option) prints the diagram;
  --check     exits 1 when the document's diagram differs from the one drawn now;
  --write     writes the drawn diagram into the document.
"""

import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
from check_structure import read_modules  # noqa: E402

BEGIN = "<!-- module diagram: drawn by scripts/module_diagram.py from src/layers.txt; edit layers.txt, then --write -->"
END = "<!-- end of module diagram -->"
DOCUMENT = Path("docs") / "ARCHITECTURE.md"


def draw(root):
    src = (root / "src").resolve()
    folders = read_modules(src)[0]
    folder_of = {target: folder for folder, target in folders.items()}
    lines = []
    for line in (src / "layers.txt").read_text().splitlines():
        text, _, comment = line.partition("#")
        targets = text.split()
        if not targets:
            continue
        names = []
        for target in targets:
            folder = folder_of.get(target)
            names.append(f"{target} (?)" if folder is None else
                         f"src/ ({target})" if folder == src else folder.relative_to(src).as_posix())
        row = "  ".join(names)
        lines.append(f"{row}  -- {comment.strip()}" if comment.strip() else row)
    return "\n".join(["```", *lines, "```"])


def main(argv):
    options = [a for a in argv[1:] if a.startswith("--")]
    rest = [a for a in argv[1:] if not a.startswith("--")]
    root = Path(rest[0]) if rest else Path(__file__).resolve().parent.parent
    diagram = draw(root)
    if not options:
        print(diagram)
        return 0
    document = root / DOCUMENT
    text = document.read_text()
    start, end = text.find(BEGIN), text.find(END)
    if start < 0 or end < start:
        print(f"{DOCUMENT}: the diagram's marker lines are missing")
        return 1
    current = text[start + len(BEGIN):end].strip("\n")
    if options == ["--check"]:
        if current == diagram:
            return 0
        print(f"{DOCUMENT}: the module diagram is not the one src/layers.txt draws; run {argv[0]} --write")
        return 1
    if options == ["--write"]:
        document.write_text(text[:start + len(BEGIN)] + "\n" + diagram + "\n" + text[end:])
        return 0
    print(__doc__)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
