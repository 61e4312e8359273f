#pragma once

// The history journal: everything that changed a session from outside the
// game's own rules, action by action, so that replaying it from the same
// beginning rebuilds the same game. Saves carry a copy of it.

#include "core/result.h"
#include "game_types/game_options.h"
#include "devtools/byte_io.h"
#include "input/menu_event.h"
#include "stage/parts.h"

#include <array>
#include <cstdint>
#include <variant>
#include <vector>

namespace quillon::devtools {

struct HistoryHeader {
    bool started_without_game = false; // began at the start-up logo
    stage::StageId start_stage;        // 1-1 part 0 when it started without a game
    std::array<bool, 4> effects {};    // palette, parallax, priority, vegetation

    bool operator==(HistoryHeader const&) const = default;
};

// The kinds of action, in their in-memory order (the variant's index).
namespace action {

struct Input {
    std::uint16_t held = 0;
    std::uint16_t pressed = 0;
    bool operator==(Input const&) const = default;
};
struct RunId {
    std::uint64_t id = 0;
    bool operator==(RunId const&) const = default;
};
struct Taint {
    bool operator==(Taint const&) const = default;
};
struct SoundSignal {
    std::uint8_t signal = 0;
    bool operator==(SoundSignal const&) const = default;
};
struct Warp {
    stage::StageId stage;
    bool operator==(Warp const&) const = default;
};
struct Skip {
    bool operator==(Skip const&) const = default;
};
struct Refill {
    bool operator==(Refill const&) const = default;
};
struct Power {
    bool on = false;
    bool operator==(Power const&) const = default;
};
struct Invincible {
    bool on = false;
    bool operator==(Invincible const&) const = default;
};
struct Infinite {
    bool on = false;
    bool operator==(Infinite const&) const = default;
};
struct Cheats {
    bool infinite_lives = false;
    bool lock_health = false;
    bool operator==(Cheats const&) const = default;
};
struct Loaded {
    bool operator==(Loaded const&) const = default;
};
struct ViewWidth {
    std::uint16_t width = 320;
    bool operator==(ViewWidth const&) const = default;
};
struct Menu {
    input::MenuEvent event;
    bool operator==(Menu const&) const = default;
};
struct Options {
    game_types::GameOptions options;
    bool operator==(Options const&) const = default;
};
struct GameStart {
    game_types::GameOptions options;
    std::uint16_t demo_counter = 0;
    std::uint32_t top_score = 0;
    bool operator==(GameStart const&) const = default;
};

} // namespace action

using SaveAction
    = std::variant<action::Input, action::RunId, action::Taint, action::SoundSignal, action::Warp, action::Skip,
                   action::Refill, action::Power, action::Invincible, action::Infinite, action::Cheats, action::Loaded,
                   action::ViewWidth, action::Menu, action::Options, action::GameStart>;

struct SaveHistory {
    HistoryHeader header;
    std::vector<SaveAction> actions;

    bool operator==(SaveHistory const&) const = default;
};

// A little over nine hours of play at one input a tick.
inline constexpr std::uint32_t MAX_SAVED_ACTIONS = 2'000'000;

// The history's one walk, for a save file's walk to call in either direction.
Result<void> walk_history(ByteReader& reader, SaveHistory& history);
Written walk_history(ByteWriter& writer, SaveHistory& history);

// Appends the history's encoding; cannot fail.
void write_history(SaveHistory const& history, std::vector<std::uint8_t>& out);

// Reads one history and advances the reader past it. The action count is
// checked before anything is reserved; the first fault ends the read.
Result<SaveHistory> read_history(ByteReader& reader);

} // namespace quillon::devtools
