// Writes one save with every kind of action, for the layout test to read with
// its own reader: quillon-save-sample OUT.qls

#include "devtools/save_file.h"

#include <cstdio>

using namespace quillon;
using namespace quillon::devtools;

// Exits with 2 on wrong usage, 1 when the write fails (printing its message) and 0 once the file
// is written.
int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: quillon-save-sample OUT.qls\n");
        return 2;
    }
    SaveState state;
    // The name includes non-ASCII bytes, so the reader's UTF-8 check has a multi-byte name to
    // accept.
    state.name = "Slot 3 \xC3\xA9";
    for (std::size_t i = 0; i < THUMBNAIL_BYTES; ++i)
        state.thumbnail[i] = static_cast<std::uint8_t>(i * 31 % 251);
    // Every byte of the tick differs, so a reader with the wrong byte order or width shows it.
    state.tick = 0x0123456789ABCDEF;
    state.frame_checksum = 0xDEADBEEF;
    state.stage = { 4, 2, 17 };
    game_types::GameOptions options { .infinite = true, .invincible = true, .level = 2, .shurikens = 7, .control = 4 };
    game_types::GameOptions start { .infinite = false, .invincible = false, .level = 1, .shurikens = 3, .control = 0 };
    // Every kind of action appears at least once, the menu events with negative and large
    // coordinates and both values of the click flag.
    state.history = SaveHistory {
        { false, { 2, 3, 5 }, { true, false, true, true } },
        {
            action::Input { 0x0ABC, 0x0040 },
            action::RunId { 0x1122334455667788 },
            action::Taint {},
            action::SoundSignal { 0x7F },
            action::Warp { { 6, 1, 3 } },
            action::Skip {},
            action::Refill {},
            action::Power { true },
            action::Invincible { false },
            action::Infinite { true },
            action::Cheats { true, false },
            action::Loaded {},
            action::ViewWidth { 400 },
            action::Menu { input::MenuHover { -5, 300 } },
            action::Menu { input::MenuClick { 10, 20, false } },
            action::Menu { input::MenuClick { -1, -2, true } },
            action::Menu { input::MenuScroll { -3 } },
            action::Menu { input::MenuBack {} },
            action::Options { options },
            action::GameStart { start, 0xBEEF, 987'654'321 },
            action::Input { 0x0FFF, 0x0000 },
        },
    };
    // The same ROM identity as save_file_test's ROM constant.
    auto written = write_save(state, argv[1], 0x5381506F);
    if (!written) {
        std::fprintf(stderr, "error: %s\n", written.error().c_str());
        return 1;
    }
    return 0;
}
