// Writes each of the player's files once into the folder given, the way the program writes them, for
// durable_writes_test.py to watch under strace.

#include "devtools/save_file.h"
#include "profile/store.h"
#include "rom_source/rom_source.h"
#include "settings/settings.h"

#include <cstdint>
#include <filesystem>
#include <iostream>
#include <vector>

namespace {

using namespace quillon;

// Prints the labelled error on failure and turns the result into a flag, so main can go on to the
// next file.
bool check(Result<void> const& written, char const* what)
{
    if (!written)
        std::cerr << what << ": " << written.error() << '\n';
    return written.has_value();
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::cerr << "usage: durable_writes_probe FOLDER\n";
        // Exit code 2 marks a usage error, apart from 1 for a failed write.
        return 2;
    }
    std::filesystem::path const folder = argv[1];
    std::vector<std::uint8_t> const bytes(64, 0x5a);
    bool ok = check(devtools::write_save_file(folder / "saves" / "slot-1.qls", bytes), "slot");
    // The call comes before && ok, so every write still runs after an earlier one has failed.
    ok = check(devtools::write_save_file(folder / "continue.qls", bytes), "saved run") && ok;
    ok = check(settings::Settings {}.save(folder / "settings.ini"), "settings") && ok;
    ok = check(rom_source::remember_rom_path(argv[0], folder / "settings.ini"), "rom path") && ok;
    {
        auto profile = profile::ProfileStore::load(folder / "profile.json");
        (void)profile.next_run_id();
        profile.save();
        // A profile save reports its failure through notice() rather than a result, so the notice
        // is checked after save.
        if (!profile.notice().empty()) {
            std::cerr << "profile: " << profile.notice() << '\n';
            ok = false;
        }
    }
    return ok ? 0 : 1;
}
