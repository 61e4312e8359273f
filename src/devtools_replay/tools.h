#pragma once

// The developer and player toolkit of a play session: eight save slots,
// mirrored to disk when a folder is given; warps and skips; cheats; pause,
// single steps and speed. Every change it makes to a game taints the run and
// goes into the host's journal, so that a save's replay repeats it.

#include "devtools_replay/kit.h"
#include "devtools/save_file.h"
#include "game/game.h"
#include "loop/hooks.h"
#include "modes/host.h"

#include <array>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillon::devtools_replay {

inline constexpr std::size_t SLOTS = 8;
inline constexpr std::array<float, 6> SPEEDS { 0.25f, 0.5f, 1.0f, 2.0f, 4.0f, 8.0f };
inline constexpr std::size_t NORMAL_SPEED = 2;
inline constexpr std::size_t MAX_SLOT_NAME = 64;

struct Slot {
    devtools::SaveState state;
    // Saved in this run: loading copies it instead of replaying.
    std::optional<game::Game> snapshot;
};

// "slot-N.qls" for slot number 1..8.
std::filesystem::path slot_file(std::filesystem::path const& folder, std::size_t slot_number);

// The text's characters in order without control characters, at most `limit` of them.
std::string sanitize_label(std::string_view text, std::size_t limit);

class DevTools final : public loop::Tools {
public:
    DevTools(std::span<std::uint8_t const> rom, PlayKit kit);

    void enable_disk_saves(modes::Modes& host, std::array<bool, 4> effects,
                           std::optional<std::filesystem::path> const& folder);
    std::uint64_t scale_ticks(std::uint64_t real_ticks) override;
    void before_tick(modes::Modes& host);
    void after_tick(modes::Modes& host);
    void save(modes::Modes& host, std::uint64_t tick);
    void load(modes::Modes& host);
    void clear();
    void rename(std::string_view text);
    // Writes the selected slot's file: through the host's writer, when it has one (true: the slot is being
    // written, and `written` is said once it is), or at once.
    void write_slot();
    bool write_slot(std::string written);
    void warp(modes::Modes& host, stage::StageId stage);
    void skip(modes::Modes& host);
    void set_powered(modes::Modes& host, bool on);
    void set_infinite(modes::Modes& host, bool on);
    void set_invincible(modes::Modes& host, bool on);
    void refill(modes::Modes& host);
    std::optional<bool> powered(modes::Modes& host) const;

    // loop::Tools: the window loop's host is always the mode host.
    void enable_disk_saves(loop::PlayHost& host, std::array<bool, 4> effects,
                           std::optional<std::filesystem::path> const& folder) override;
    void before_tick(loop::PlayHost& host) override;
    void after_tick(loop::PlayHost& host) override;
    void save(loop::PlayHost& host, std::uint64_t total_ticks) override;
    void load(loop::PlayHost& host) override;
    bool paused() const override { return m_paused; }
    std::string const& status() const override { return m_status; }
    void watch_replays(loop::ReplayProgress progress) override { m_replay_progress = std::move(progress); }
    void keep_slots_in_memory() override { m_memory_only = true; }
    bool file_written(files::WriteOutcome const& outcome) override;

    std::vector<std::pair<stage::StageId, std::uint8_t>> const& stages() const { return m_stages; }
    std::array<std::optional<Slot>, SLOTS> const& slots() const { return m_slots; }
    // Why a slot's file could not be read at start; empty for a usable or missing file.
    std::array<std::string, SLOTS> const& damage() const { return m_damage; }
    std::uint32_t identity() const { return m_identity; }
    bool disk_saves() const { return m_saves_dir && !m_memory_only; }

    // What the panel sets directly.
    std::size_t selected = 0;
    std::uint64_t pending_steps = 0;
    std::size_t speed = NORMAL_SPEED;
    bool infinite_lives = false;
    bool lock_health = false;
    void set_paused(bool paused) { m_paused = paused; }

private:
    bool tainting() const { return speed != NORMAL_SPEED || m_paused || infinite_lives || lock_health; }

    std::shared_ptr<rom::RomImage const> m_shared_rom;
    std::uint32_t m_identity = 0;
    PlayKit m_kit;
    std::vector<std::pair<stage::StageId, std::uint8_t>> m_stages;
    std::string m_status;
    std::array<std::optional<Slot>, SLOTS> m_slots;
    std::array<std::string, SLOTS> m_damage;
    std::optional<std::filesystem::path> m_saves_dir;
    // The folder was lost while the run went on: its slot files are still told apart, but none is written.
    bool m_memory_only = false;
    // The host's writer, when slots are written in the background.
    files::Writer* m_writer = nullptr;
    // A slot's newest write still under way: what to say once it is done.
    struct Writing {
        std::uint64_t job = 0;
        std::string said;
    };
    std::array<std::optional<Writing>, SLOTS> m_writing;
    loop::ReplayProgress m_replay_progress;
    float m_carry = 0;
    bool m_paused = false;
};

} // namespace quillon::devtools_replay
