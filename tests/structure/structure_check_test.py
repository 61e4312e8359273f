#!/usr/bin/env python3
"""The structure check on small planted trees: it passes a clean one and names
each way a dependency can point the wrong way in broken ones."""

import subprocess
import sys
import tempfile
import unittest
from pathlib import Path

CHECK = Path(__file__).resolve().parents[2] / "scripts" / "check_structure.py"

# low <- mid <- top, with mid nested one folder down as src/group/mid.
CLEAN = {
    "src/low/CMakeLists.txt": "add_library(q_low low.cpp)\n",
    "src/low/low.h": "#pragma once\n",
    "src/low/low.cpp": '#include "low/low.h"\n#include <vector>\n',
    "src/group/CMakeLists.txt": "add_subdirectory(mid)\n",
    "src/group/mid/CMakeLists.txt": "add_library(q_mid mid.cpp)\ntarget_link_libraries(q_mid PUBLIC q_low fmt::fmt)\n",
    "src/group/mid/mid.h": '#pragma once\n#include "low/low.h"\n',
    "src/group/mid/mid.cpp": '#include "mid.h"\n',
    "src/top/CMakeLists.txt": "add_library(q_top top.cpp)\ntarget_link_libraries(q_top\n  PRIVATE q_mid)  # low comes through mid\n",
    "src/top/top.cpp": '#include "group/mid/mid.h"\n#include "low/low.h"\n',
    "src/layers.txt": "# top first\nq_app\nq_top\nq_mid\nq_low\n",
    "src/app/CMakeLists.txt": "add_library(q_app app.cpp)\ntarget_link_libraries(q_app PRIVATE q_top)\n",
    "src/app/app.cpp": '#include "top/top.h"\nnamespace quillon::top {\nstruct Seen;\n}\n',
    "src/top/top.h": "#pragma once\n",
}


def run(files):
    with tempfile.TemporaryDirectory() as root:
        for name, text in files.items():
            path = Path(root) / name
            path.parent.mkdir(parents=True, exist_ok=True)
            path.write_text(text)
        done = subprocess.run([sys.executable, str(CHECK), root], capture_output=True, text=True)
        return done.returncode, done.stdout


class StructureCheck(unittest.TestCase):
    def test_clean_tree_passes(self):
        code, out = run(CLEAN)
        self.assertEqual(code, 0, out)

    def test_wrong_way_include_is_named(self):
        cases = [
            ("a header of a module above", "src/low/low.cpp", '#include "low/low.h"\n\n#include "top/top.h"\n',
             "src/low/low.cpp:3: q_low includes top/top.h of q_top"),
            ("a sibling's header from a nested module", "src/group/mid/mid.cpp", '#include "top/top.h"\n',
             "src/group/mid/mid.cpp:1: q_mid includes top/top.h of q_top"),
        ]
        for name, path, text, expected in cases:
            with self.subTest(name):
                files = dict(CLEAN, **{path: text})
                code, out = run(files)
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out)

    def test_link_cycle_is_named(self):
        files = dict(CLEAN)
        files["src/low/CMakeLists.txt"] = "add_library(q_low low.cpp)\ntarget_link_libraries(q_low PUBLIC q_top)\n"
        code, out = run(files)
        self.assertEqual(code, 1, out)
        self.assertIn("link cycle: q_top -> q_mid -> q_low -> q_top", out)


    def test_holes_are_named(self):
        cases = [
            ("a wrong-way link without a cycle", "src/low/CMakeLists.txt",
             "add_library(q_low low.cpp)\ntarget_link_libraries(q_low PRIVATE q_app)\n",
             "q_low links q_app, which is not on a lower layer"),
            ("a module left off the layers", "src/side/CMakeLists.txt", "add_library(q_side side.cpp)\n",
             "q_side is not placed on a layer"),
            ("an extra include folder", "src/low/CMakeLists.txt",
             "add_library(q_low low.cpp)\ntarget_include_directories(q_low PRIVATE ${PROJECT_SOURCE_DIR}/src/top)\n",
             "target_include_directories adds ${PROJECT_SOURCE_DIR}/src/top"),
            ("src/ itself as an include folder", "src/low/CMakeLists.txt",
             "add_library(q_low low.cpp)\ntarget_include_directories(q_low PUBLIC ${PROJECT_SOURCE_DIR}/src)\n",
             "target_include_directories adds ${PROJECT_SOURCE_DIR}/src"),
            ("an include through a macro", "src/low/low.cpp", '#define TOP "top/top.h"\n#include TOP\n',
             "src/low/low.cpp:2: #include TOP: name the header"),
            ("a forward declaration across modules", "src/low/low.h",
             "#pragma once\n// struct Ignored;\nnamespace quillon {\nnamespace top {\nclass Top;\n}\n}\n",
             "src/low/low.h:5: q_low declares quillon::top::Top of q_top, which it does not link"),
            ("an .inl file", "src/low/low.inl", '#include "top/top.h"\n',
             "src/low/low.inl:1: q_low includes top/top.h of q_top"),
            ("a PRIVATE link taken as passed on", "src/app/app.cpp", '#include "group/mid/mid.h"\n',
             "src/app/app.cpp:1: q_app includes group/mid/mid.h of q_mid"),
            # The engine (mid) would reach the content (top) that registers into it.
            ("an engine-to-content link", "src/group/mid/CMakeLists.txt",
             "add_library(q_mid mid.cpp)\ntarget_link_libraries(q_mid PRIVATE q_low q_top)\n",
             "q_mid links q_top, which is not on a lower layer"),
            # Declared by hand, a function of a module not linked slips past the includes until the link fails.
            ("a function of a module not linked", "src/group/mid/mid.cpp",
             "namespace quillon::top {\nint registrations(int count,\n                  bool all);\n}\n",
             "src/group/mid/mid.cpp:2: q_mid declares function quillon::top::registrations of q_top"),
            # Linked, but a declaration of its own can drift from the definition.
            ("a function of a linked module", "src/app/app.cpp",
             "namespace quillon {\nnamespace top {\nstd::vector<int> const& cards(std::span<int> in);\n}\n}\n",
             "src/app/app.cpp:3: q_app declares function quillon::top::cards of q_top: include its header"),
            # Each throws on Windows for a name that is not Unicode, or reads the ANSI code page there.
            ("a path's .string()", "src/low/low.cpp", 'auto name = fmt::format("{}", path.filename().string());\n',
             "src/low/low.cpp:1: .string() throws on Windows"),
            ("a path's ->u8string()", "src/low/low.cpp", "// the folder\nauto text = config->u8string ( );\n",
             "src/low/low.cpp:2: .u8string() throws on Windows"),
            ("std::getenv", "src/low/low.h", '#pragma once\nchar const* vsync = std::getenv("QUILLON_VSYNC");\n',
             "src/low/low.h:2: getenv reads the ANSI code page on Windows"),
            # Each hands Windows the path without its long form.
            ("std::filesystem::create_directories", "src/low/low.cpp",
             "void make(std::filesystem::path const& folder)\n{\n    std::error_code e;\n"
             "    std::filesystem::create_directories(folder, e);\n}\n",
             "src/low/low.cpp:4: std::filesystem::create_directories hands Windows the path"),
            ("a call through an alias", "src/low/low.cpp",
             "namespace fs = std::filesystem;\nbool gone(fs::path const& p) { return !fs::exists(p); }\n",
             "src/low/low.cpp:2: std::filesystem::exists hands Windows the path"),
            ("an iterator of a folder", "src/low/low.h",
             "#pragma once\nauto first(std::filesystem::path const& p) { return *std::filesystem::directory_iterator(p); }\n",
             "src/low/low.h:2: std::filesystem::directory_iterator hands Windows the path"),
            ("a using-directive", "src/low/low.cpp",
             "using namespace std::filesystem;\nvoid drop(path const& p) { remove(p); }\n",
             "src/low/low.cpp:1: using namespace std::filesystem hides its calls"),
            ("a file stream made on a path", "src/low/low.cpp",
             "void save(std::filesystem::path const& p)\n{\n    std::ofstream out(p, std::ios::binary);\n}\n",
             "src/low/low.cpp:3: std::ofstream made on a path hands Windows the path"),
            ("a temporary stream", "src/low/low.cpp", "auto n = count(std::ifstream{p});\n",
             "src/low/low.cpp:1: std::ifstream made on a path"),
            ("fopen", "src/low/low.cpp", 'std::FILE* f = std::fopen(name, "rb");\n',
             "src/low/low.cpp:1: fopen hands Windows the path"),
        ]
        for name, path, text, expected in cases:
            with self.subTest(name):
                code, out = run(dict(CLEAN, **{path: text}))
                self.assertEqual(code, 1, out)
                self.assertIn(expected, out)

    def test_declarations_that_are_not_another_modules_pass(self):
        text = ("#pragma once\nnamespace quillon::top {\nstruct Top { friend class Low; void use(int); };\n"
                "using Step = void (*)(int);\nstatic_assert(sizeof(Top) > 0);\n}\n"
                "namespace quillon::low {\nvoid use(struct Other* other);\nint top(int);\n}\n"
                "struct SDL_Window;\nvoid SDL_Quit(void);\n"
                "#define DECLARE(name) \\\n  void name(int)\n")
        code, out = run(dict(CLEAN, **{"src/low/low.h": text}))
        self.assertEqual(code, 0, out)

    def test_the_platform_layer_and_mere_mentions_may_turn_paths_into_text_and_reach_the_disk(self):
        files = dict(CLEAN)
        files["src/platform/CMakeLists.txt"] = "add_library(q_platform posix.cpp)\n"
        files["src/platform/posix.cpp"] = ("std::string utf8(path const& p) { return p.string(); }\n"
                                           'char const* home() { return std::getenv("HOME"); }\n'
                                           "void make(path const& p) { std::filesystem::create_directories(p); }\n")
        files["src/layers.txt"] += "q_platform\n"
        files["src/low/low.cpp"] = ('// path.string() throws on Windows; std::getenv("X") reads the code page\n'
                                    'std::string text = std::string() + "p.string()" + to_string(1);\n'
                                    "auto value = platform::environment_variable(\"QUILLON_VSYNC\");\n"
                                    "// std::filesystem::remove(path) would not reach long paths\n"
                                    "namespace fs = std::filesystem;\n"
                                    "fs::path whole = std::filesystem::absolute(fs::path(\"a\")) / \"fs::exists(\";\n"
                                    "bool exists(fs::path const& p);\nbool there = exists(whole);\n"
                                    "std::ofstream out = platform::open_output(whole);\nvoid write(std::ofstream& to);\n"
                                    "std::FILE* in = platform::open_stdio(whole, \"rb\");\n")
        code, out = run(files)
        self.assertEqual(code, 0, out)


if __name__ == "__main__":
    unittest.main()
