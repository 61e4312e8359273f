#!/usr/bin/env python3
"""Checks the module structure under src/.

A module is a folder whose CMakeLists.txt adds a library or program; a file
belongs to the nearest such folder above it. The check refuses:
- a link cycle, and a link that points up: every module is placed on a layer
  in src/layers.txt (top first) and links only modules on lower layers;
- an include of a header whose module the includer does not see: its own, the
  modules it links, and what those pass on through PUBLIC or INTERFACE links
  (a PRIVATE link is not passed on, as in CMake);
- an include whose name is not written out (#include MACRO);
- a forward declaration of a type of a module the declaring one does not see
  by the rule above (namespaces follow folders: quillon::a::b is src/a/b; a
  folder's namespace is shared by the modules nested in it);
- a declaration of a function of another module: a function is declared by its
  own module's header, so that a declaration cannot drift from its definition
  nor reach a module the declaring one does not link;
- an include folder of the project added by a module: each library's
  include root is made by the top CMakeLists.txt and holds its own headers
  only, so that the compiler refuses what this check refuses; a folder added
  by hand would let headers in that the module does not link;
- outside src/platform, a path turned into text by its own members
  (.string(), .u8string() and their generic_ forms), which throw on Windows for
  a name that is not Unicode, and std::getenv, which reads the ANSI code page
  there: the platform layer's utf8() and environment_variable() say the same
  on both systems;
- outside src/platform, a std::filesystem call that reaches the disk (through
  std::filesystem::, an alias of it, or a using-directive of it): on Windows
  the standard library hands the system the plain path, which fails past 260
  characters, so every path the program hands to Windows goes through the
  platform layer, which gives the system its long form. What only works on a
  path's text (path, its members, absolute) passes. A file stream made on a
  path and the C library's fopen are refused the same way: the platform
  layer's open_output and open_stdio open those.
Every file under src/ except CMakeLists.txt and layers.txt is read as source,
whatever its suffix. Prints every problem and exits 1; exits 0 when clean.

usage: check_structure.py [ROOT]   (ROOT holds src/; default: this repository)
"""

import re
import sys
from pathlib import Path

NOT_SOURCE = {"CMakeLists.txt", "layers.txt"}
TARGET_RE = re.compile(r"\badd_(library|executable)\s*\(\s*([A-Za-z0-9_.+-]+)")
LINK_RE = re.compile(r"\btarget_link_libraries\s*\(([^)]*)\)", re.S)
INCLUDE_DIRS_RE = re.compile(r"\b(target_include_directories|include_directories)\s*\(([^)]*)\)", re.S)
INCLUDE_RE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]')
ANY_INCLUDE_RE = re.compile(r"^\s*#\s*include\b\s*(.*)$")
SCOPES = {"PUBLIC", "PRIVATE", "INTERFACE", "LINK_PUBLIC", "LINK_PRIVATE", "LINK_INTERFACE_LIBRARIES"}
PASSED_ON = {"PUBLIC", "INTERFACE", "LINK_PUBLIC", "LINK_INTERFACE_LIBRARIES"}
# Include folders of outside libraries may be added; everything under the project is ours.
OWN_FOLDER_RE = re.compile(r"\$\{(PROJECT_SOURCE_DIR|CMAKE_SOURCE_DIR|CMAKE_CURRENT_SOURCE_DIR|"
                           r"CMAKE_CURRENT_LIST_DIR)\}|^\.|^src\b|^[^$/]")


def strip_comments(text):
    return "\n".join(line.split("#", 1)[0] for line in text.splitlines())


def read_modules(src):
    """Returns ({folder: target}, {target: {dep: passed_on}}, [problems of include folders])."""
    folders = {}
    links = {}
    problems = []
    for cmake in sorted(src.rglob("CMakeLists.txt")):
        text = strip_comments(cmake.read_text())
        targets = [m.group(2) for m in TARGET_RE.finditer(text)]
        if targets:
            # One folder, one module: the first target names it.
            folders[cmake.parent] = targets[0]
        for target in targets:
            links.setdefault(target, {})
        for m in LINK_RE.finditer(text):
            words = m.group(1).split()
            if not words:
                continue
            deps = links.setdefault(words[0], {})
            scope = "PUBLIC"  # the plain signature passes links on
            for word in words[1:]:
                if word in SCOPES:
                    scope = word
                else:
                    deps[word] = deps.get(word, False) or scope in PASSED_ON
        for m in INCLUDE_DIRS_RE.finditer(text):
            for word in m.group(2).split():
                if word in SCOPES or word in {"SYSTEM", "BEFORE", "AFTER"} or (m.group(1) == "target_include_directories"
                                                                             and word == m.group(2).split()[0]):
                    continue
                if OWN_FOLDER_RE.search(word):
                    problems.append(f"{cmake.relative_to(src.parent)}: {m.group(1)} adds {word}: includes are "
                                    "written from src/ and reach other modules only through their links")
    modules = set(folders.values())
    graph = {t: {d: p for d, p in deps.items() if d in modules} for t, deps in links.items() if t in modules}
    return folders, graph, problems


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


def visible(links):
    """{target: modules whose headers it sees}: its direct links and what they pass on."""
    passed = {}

    def passed_on(target, seen):
        # What linking `target` gives: itself and its PUBLIC/INTERFACE links, recursively.
        if target in passed:
            return passed[target]
        result = {target}
        for dep, public in links.get(target, {}).items():
            if public and dep not in seen:
                result |= passed_on(dep, seen | {dep})
        passed[target] = result
        return result

    return {t: set().union(*(passed_on(d, {d}) for d in deps), set()) for t, deps in links.items()}


def read_layers(src, links):
    """Returns ({target: layer number, 0 the top}, problems)."""
    path = src / "layers.txt"
    if not path.is_file():
        return {}, [f"{path.relative_to(src.parent)}: missing; every module needs a layer"]
    layers = {}
    for number, line in enumerate(path.read_text().splitlines()):
        for target in line.split("#", 1)[0].split():
            layers[target] = number
    problems = [f"src/layers.txt: {t} is not placed on a layer" for t in sorted(links) if t not in layers]
    for target, deps in sorted(links.items()):
        for dep in sorted(deps):
            if target in layers and dep in layers and layers[dep] <= layers[target]:
                problems.append(f"{target} links {dep}, which is not on a lower layer (src/layers.txt)")
    return layers, problems


def resolve(include, quote, source, src):
    candidates = [src / include]
    if quote == '"':
        candidates.insert(0, source.parent / include)
    for candidate in candidates:
        if candidate.is_file():
            return candidate.resolve()
    return None


CODE_RE = re.compile(r'//[^\n]*|/\*.*?\*/|"(?:\\.|[^"\\\n])*"|\'(?:\\.|[^\'\\\n])*\'', re.S)
SCOPE_RE = re.compile(r"\b(?:inline\s+)?namespace\s*([A-Za-z_][\w:]*)?\s*\{|[{};]|"
                      r"\b(?:class|struct|union|enum(?:\s+(?:class|struct))?)\s+([A-Za-z_]\w*)\s*(?::\s*[\w:\s]+)?;")
NAME_BEFORE_PARAMETERS_RE = re.compile(r"([A-Za-z_]\w*)\s*$")
# Statements at namespace scope that hold parentheses without declaring a function.
NOT_DECLARATIONS_RE = re.compile(r"^(?:using|typedef|static_assert|friend|extern|return|namespace|template\s+(?:class|struct))\b")
NOT_FUNCTION_NAMES = {"decltype", "sizeof", "alignof", "alignas", "noexcept", "requires", "typeid", "__attribute__",
                      "void", "int", "char", "bool", "float", "double", "long", "short", "unsigned", "signed", "auto"}


def plain_code(text):
    """The text without comments, literals and preprocessor lines (continued ones too), its lines kept."""
    blank = lambda m: "\n" * m.group(0).count("\n")
    code = CODE_RE.sub(lambda m: blank(m) if m.group(0)[0] == "/" else '""', text)
    return re.sub(r"(?m)^[ \t]*#(?:[^\n]*\\\n)*[^\n]*", blank, code)


def function_declared(statement):
    """The name of the function a statement at namespace scope declares without a body, or None.

    The declarator's name is the word before the first parenthesis outside template arguments; a statement
    with an initializer, a qualified or an operator name, or no type before the name declares none."""
    text = " ".join(statement.split())
    if NOT_DECLARATIONS_RE.match(text):
        return None
    depth = 0
    for at, char in enumerate(text):
        if char == "<":
            depth += 1
        elif char == ">" and depth:
            depth -= 1
        elif char == "(" and depth == 0:
            break
    else:
        return None
    head = text[:at]
    m = NAME_BEFORE_PARAMETERS_RE.search(head)
    if not m or "=" in head or "operator" in head or m.group(1) in NOT_FUNCTION_NAMES:
        return None
    before = head[:m.start()].rstrip()
    if not before or before.endswith("::"):
        return None
    return m.group(1)


def namespace_scope_declarations(text):
    """Yields (kind, line, namespace path, name) of each type ("type") or function ("function") declared
    without a body at namespace scope."""
    code = plain_code(text)
    stack = []  # one entry a brace: a namespace's path parts, or None for any other brace
    start = 0  # where the statement being read began
    for m in SCOPE_RE.finditer(code):
        token = m.group(0)
        at_namespace_scope = all(entry is not None for entry in stack)
        path = [part for entry in stack if entry is not None for part in entry if part]
        if token.endswith("{") and token.lstrip().startswith(("namespace", "inline")):
            stack.append((m.group(1) or "").split("::") if m.group(1) else [""])
        elif token == "{":
            stack.append(None)
        elif token == "}":
            if stack:
                stack.pop()
        elif m.group(2) and at_namespace_scope:
            prefix = code[max(0, code.rfind("\n", 0, m.start())):m.start()]
            if not re.search(r"\bfriend\b|\btypedef\b|\(|\busing\b", prefix):
                yield "type", code.count("\n", 0, m.start()) + 1, path, m.group(2)
        elif token == ";" and at_namespace_scope:
            statement = code[start:m.start()]
            name = function_declared(statement)
            if name:
                first = start + len(statement) - len(statement.lstrip())
                yield "function", code.count("\n", 0, first) + 1, path, name
        start = m.end()


def namespace_modules(path, src, folders):
    """The modules a quillon namespace path belongs to, or None outside quillon. Namespaces follow folders:
    quillon::a::b is src/a/b (or the folder above it that exists), and a folder's namespace is shared by the
    modules nested in it (a round's library in the namespace of its content's folder)."""
    if not path or path[0] != "quillon":
        return None
    parts = path[1:]
    for length in range(len(parts), 0, -1):
        folder = src.joinpath(*parts[:length])
        if folder.is_dir():
            break
    else:
        folder = src / "core"
    for inside in [folder, *folder.parents]:
        if inside == src:
            break
        if inside in folders:
            folder = inside
            break
    return {target for place, target in folders.items() if place == folder or folder in place.parents} or None


PATH_TEXT_RE = re.compile(r"(?:\.|->)\s*((?:generic_)?(?:u8)?string)\s*\(\s*\)")
GETENV_RE = re.compile(r"(?<![\w$])(?:std\s*::\s*|::\s*)?((?:secure_)?getenv)\s*\(")


# The std::filesystem names that ask the system about a path or change what is on the disk.
DISK_CALLS = {
    "canonical", "copy", "copy_file", "copy_symlink", "create_directories", "create_directory",
    "create_directory_symlink", "create_hard_link", "create_symlink", "current_path", "directory_entry",
    "directory_iterator", "equivalent", "exists", "file_size", "hard_link_count", "is_block_file",
    "is_character_file", "is_directory", "is_empty", "is_fifo", "is_other", "is_regular_file", "is_socket",
    "is_symlink", "last_write_time", "permissions", "proximate", "read_symlink", "recursive_directory_iterator",
    "relative", "remove", "remove_all", "rename", "resize_file", "space", "status", "symlink_status",
    "temp_directory_path", "weakly_canonical",
}
# A file stream made or opened on a path, and the C library's own opening of a path.
FILE_STREAM_RE = re.compile(r"(?<![\w:])(?:::\s*)?std\s*::\s*((?:basic_)?[io]?fstream)\b(?:\s*<[^<>]*>)?\s*(?:\w+\s*)?[({]")
FOPEN_RE = re.compile(r"(?<![\w$])(?:std\s*::\s*|::\s*)?(_?w?fopen|_wfopen_s|fopen_s|freopen)\s*\(")
# What a line may not do outside src/platform, and what to say of it ({} is what the pattern found).
LINE_RULES = [
    (PATH_TEXT_RE, ".{}() throws on Windows for a name that is not Unicode: use platform::utf8"),
    (GETENV_RE, "{} reads the ANSI code page on Windows: use platform::environment_variable"),
    (FILE_STREAM_RE, "std::{} made on a path hands Windows the path without its long form: use "
                     "platform::open_output (platform/output.h)"),
    (FOPEN_RE, "{} hands Windows the path without its long form: use platform::open_stdio (platform/files.h)"),
]
FILESYSTEM_ALIAS_RE = re.compile(r"\bnamespace\s+(\w+)\s*=\s*(?:::\s*)?std\s*::\s*filesystem\s*;")
USING_FILESYSTEM_RE = re.compile(r"\busing\s+namespace\s+(?:::\s*)?std\s*::\s*filesystem\b")


def disk_call_problems(code, where):
    """std::filesystem calls that reach the disk, which on Windows get the path without its long form."""
    problems = []
    prefixes = [r"std\s*::\s*filesystem"] + [re.escape(m.group(1)) for m in FILESYSTEM_ALIAS_RE.finditer(code)]
    call_re = re.compile(r"(?<![\w:])(?:::\s*)?(?:" + "|".join(prefixes) + r")\s*::\s*(\w+)\b")
    for number, line in enumerate(code.splitlines(), 1):
        for m in call_re.finditer(line):
            if m.group(1) in DISK_CALLS:
                problems.append(f"{where}:{number}: std::filesystem::{m.group(1)} hands Windows the path without "
                                "its long form: use the platform layer (platform/files.h)")
        if USING_FILESYSTEM_RE.search(line):
            problems.append(f"{where}:{number}: using namespace std::filesystem hides its calls that reach the "
                            "disk: name them, through the platform layer")
    return problems


def system_text_problems(text, where):
    """What turns a path or the environment into text, or reaches the disk, without the platform layer."""
    problems = disk_call_problems(plain_code(text), where)
    for number, line in enumerate(plain_code(text).splitlines(), 1):
        for pattern, message in LINE_RULES:
            problems += [f"{where}:{number}: " + message.format(m.group(1)) for m in pattern.finditer(line)]
    return problems


def check_source(source, module, src, folders, seen_by):
    problems = []
    text = source.read_text(errors="replace")
    where = source.relative_to(src.parent)
    for number, line in enumerate(text.splitlines(), 1):
        any_include = ANY_INCLUDE_RE.match(line)
        if not any_include:
            continue
        m = INCLUDE_RE.match(line)
        if not m:
            problems.append(f"{where}:{number}: #include {any_include.group(1).strip()}: name the header")
            continue
        header = resolve(m.group(2), m.group(1), source, src)
        if header is None:
            continue
        reached = owner(header, folders)
        if reached is None or reached == module or reached in seen_by.get(module, ()):
            continue
        problems.append(f"{where}:{number}: {module} includes {m.group(2)} of {reached}, which it does not link")
    for kind, number, path, name in namespace_scope_declarations(text):
        owners = namespace_modules(path, src, folders)
        if owners is None or module in owners:
            continue
        named, of = "::".join(path + [name]), " or ".join(sorted(owners))
        if kind == "function":
            problems.append(f"{where}:{number}: {module} declares function {named} of {of}: include its header")
        elif not owners & seen_by.get(module, set()):
            problems.append(f"{where}:{number}: {module} declares {named} of {of}, which it does not link")
    if src / "platform" not in source.parents:
        problems += system_text_problems(text, where)
    return problems


def check(root):
    src = (root / "src").resolve()
    folders, links, problems = read_modules(src)
    cycle = find_cycle(links)
    if cycle:
        problems.append("link cycle: " + " -> ".join(cycle))
    problems += read_layers(src, links)[1]
    seen_by = visible(links)
    for source in sorted(p for p in src.rglob("*") if p.is_file() and p.name not in NOT_SOURCE):
        module = owner(source, folders)
        if module is not None:
            problems += check_source(source, module, src, folders, seen_by)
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
