#pragma once

// Runs the program's main path in-process: arguments in, standard output, error stream and exit code out.

#include "entry/run.h"

#include <filesystem>
#include <string>
#include <vector>

namespace quillon::entry::testing {

struct Outcome {
    std::string out;
    std::string err;
    int code = 0;
};

// The default fixture cartridge as a file; run_main finds it through QUILLON_ROM.
std::filesystem::path const& fixture_rom_path();

Outcome run_main(std::vector<std::string> const& arguments, Desktop const& desktop = {});

// A fresh, empty directory for one test, removed by the destructor.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    std::filesystem::path const& path() const { return m_path; }
    std::string operator/(std::string const& name) const { return (m_path / name).string(); }

private:
    std::filesystem::path m_path;
};

} // namespace quillon::entry::testing
