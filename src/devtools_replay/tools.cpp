/*
 * Keeps the developer tools' save slots and changes to the game for one play host. Warps, skips,
 * refills and power or invincibility toggles call game_mut; these and the cheats journal an action
 * into the host's history and apply it. That lets run_actions in replay.cpp repeat them through
 * the same methods on a private DevTools. enable_disk_saves starts the journal and reads the slot
 * files. save captures a slot with its live game, write_slot hands the bytes to the host's
 * background writer or writes them at once, and file_written turns that writer's outcomes back
 * into status text.
 */
#include "devtools_replay/tools.h"

#include "devtools_replay/replay.h"
#include "game/mode.h"
#include "platform/errors.h"
#include "platform/text.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <system_error>

namespace quillon::devtools_replay {
using namespace quillon::devtools;

namespace {

// A slot written in the background says a failure when the loop hears of it: the file, then why.
constexpr std::string_view WRITE_FAILED = "saved in memory; disk write failed: ";
constexpr std::string_view MEMORY_ONLY = " kept in memory only; this run writes no save files";

modes::Modes& as_modes(loop::PlayHost& host)
{
    // The only play host the program has.
    return dynamic_cast<modes::Modes&>(host);
}

std::unique_ptr<game::GameMode> game_mode(game::Game game) { return std::make_unique<game::GameMode>(std::move(game)); }

// The code point starting at `at`, and its length in bytes; the text is UTF-8.
std::pair<std::uint32_t, std::size_t> next_code_point(std::string_view text, std::size_t at)
{
    // The lead byte alone fixes the length; for 0xC3 0xA9: length 2, code 0xC3 & 0x1F = 0x03, then
    // 0x03 << 6 | 0x29 = 0xE9.
    auto const lead = static_cast<unsigned char>(text[at]);
    std::size_t const length = lead < 0x80 ? 1 : lead < 0xE0 ? 2 : lead < 0xF0 ? 3 : 4;
    std::uint32_t code = length == 1 ? lead : lead & (0x7Fu >> length);
    std::size_t n = 1;
    // Stops at the text's end, so a cut-off sequence reports only the bytes that exist and the
    // caller still moves forward.
    for (; n < length && at + n < text.size(); ++n)
        code = code << 6 | (static_cast<unsigned char>(text[at + n]) & 0x3Fu);
    return { code, n };
}

} // namespace

std::filesystem::path slot_file(std::filesystem::path const& folder, std::size_t slot_number)
{
    return folder / fmt::format("slot-{}.qls", slot_number);
}

std::string sanitize_label(std::string_view text, std::size_t limit)
{
    std::string kept;
    std::size_t count = 0;
    // limit counts kept code points, not bytes, so a two-byte character counts once.
    for (std::size_t at = 0; at < text.size() && count < limit;) {
        auto const [code, length] = next_code_point(text, at);
        // Drops C0 controls, DEL and the C1 range 0x80 to 0x9F; every other code point is kept
        // byte for byte.
        if (code > 0x1F && (code < 0x7F || code > 0x9F)) {
            kept.append(text.substr(at, length));
            ++count;
        }
        at += length;
    }
    return kept;
}

DevTools::DevTools(std::span<std::uint8_t const> rom, PlayKit kit)
    : m_shared_rom(std::make_shared<rom::RomImage const>(rom.begin(), rom.end()))
    , m_identity(rom_identity(rom))
    , m_kit(std::move(kit))
{
    // Lists each round 1 to 7, substage 1 to 3 whose parts the ROM yields; read_stage_parts takes
    // zero-based numbers, and a count of 256 or more is left out because it is kept in a uint8_t.
    for (std::uint8_t round = 1; round <= 7; ++round) {
        for (std::uint8_t substage = 1; substage <= 3; ++substage) {
            auto parts = stage::read_stage_parts(*m_shared_rom, round - 1u, substage - 1u);
            if (parts && parts->size() < 256)
                m_stages.emplace_back(stage::StageId { round, substage, 0 }, static_cast<std::uint8_t>(parts->size()));
        }
    }
}

void DevTools::enable_disk_saves(modes::Modes& host, std::array<bool, 4> effects,
                                 std::optional<std::filesystem::path> const& folder)
{
    modes::RunningGame const* game = host.game();
    SaveHistory history;
    // The header records how the session begins, which first_mode rebuilds: the running game's
    // stage, or 1-1 part 0 at the logo.
    history.header = { .started_without_game = game == nullptr,
                       .start_stage = game ? game->stage() : stage::StageId { 1, 1, 0 },
                       .effects = effects };
    host.set_history(std::move(history));
    // first_mode starts its run with default options, so the live options are journaled at once to
    // bring a replay to the same ones.
    if (game)
        host.journal(action::Options { game->options() });
    m_saves_dir = folder;
    m_writer = host.writer();
    // Without a folder, slots stay in memory only and no file is read.
    if (!folder)
        return;
    std::vector<std::string> problems;
    for (std::size_t n = 1; n <= SLOTS; ++n) {
        // Temporaries left by killed writes are removed before the slot is read.
        remove_stale_temporaries(slot_file(*folder, n));
        m_damage[n - 1].clear();
        auto read = read_save(slot_file(*folder, n), m_identity);
        // A missing file reads as an empty optional, so it marks no damage.
        if (!read) {
            // What is wrong, with the file it is wrong with: a load of the slot says the same.
            m_damage[n - 1] = fmt::format("{}: {}", platform::utf8(slot_file(*folder, n)), read.error());
            problems.push_back(fmt::format("slot {}: {}", n, m_damage[n - 1]));
        } else if (*read)
            m_slots[n - 1] = Slot { std::move(**read), std::nullopt };
    }
    // Empty when every slot read without error.
    m_status = fmt::format("{}", fmt::join(problems, "; "));
}

std::uint64_t DevTools::scale_ticks(std::uint64_t real_ticks)
{
    // While paused only requested steps run, each once, and any fractional carry is dropped.
    if (m_paused) {
        m_carry = 0;
        return std::exchange(pending_steps, 0);
    }
    pending_steps = 0;
    // Fractions carry to the next call: at a factor of 0.5, one real tick gives 0.5, floor 0 with
    // 0.5 kept, and the next gives exactly one step.
    float const t = static_cast<float>(real_ticks) * SPEEDS[speed] + m_carry;
    float const whole = std::floor(t);
    m_carry = t - whole;
    // Also catches NaN, which fails every comparison.
    if (!(whole > 0))
        return 0;
    // 2^64 and above would not fit the return type, so it saturates.
    if (whole >= 18446744073709551616.0f)
        return std::numeric_limits<std::uint64_t>::max();
    return static_cast<std::uint64_t>(whole);
}

void DevTools::before_tick(modes::Modes& host)
{
    if (tainting())
        host.game_mut();
}

void DevTools::after_tick(modes::Modes& host)
{
    if (tainting())
        host.game_mut();
    // Nothing is journaled or applied while both cheats are off.
    if (!infinite_lives && !lock_health)
        return;
    // Journaled every tick a cheat is on, before it is applied; the replay's Cheats action calls
    // this same method.
    host.journal(action::Cheats { infinite_lives, lock_health });
    if (game::Game* game = current_game(host)) {
        // Tops lives up to 9 each tick rather than adding to them.
        if (infinite_lives)
            game->set_lives_at_least(9);
        if (lock_health)
            game->lock_health();
    }
}

void DevTools::save(modes::Modes& host, std::uint64_t tick)
{
    modes::RunningGame const* running = host.game();
    if (running && running->is_practice_attempt()) {
        m_status = "save: unavailable during practice";
        return;
    }
    game::Game* game = current_game(host);
    if (!running || !game) {
        m_status = "save: no game running";
        return;
    }
    std::size_t const number = selected + 1;
    // An existing slot keeps its name; a new one is named by its number.
    std::string name = m_slots[selected] ? m_slots[selected]->state.name : fmt::format("Slot {}", number);
    SaveState state = running->capture_save(name);
    state.tick = tick;
    state.history = host.history();
    std::string const what = fmt::format("slot {} ({})", number, stage_text(state.stage));
    // The live game is kept as the slot's snapshot, so loading this slot later in the run skips
    // the replay.
    m_slots[selected] = Slot { std::move(state), *game };
    // A run without a folder (none set, one another run holds, or one it lost) writes nothing: never said saved.
    if (!disk_saves()) {
        m_status = what + std::string(MEMORY_ONLY);
        return;
    }
    // Set before write_slot, which may append where a damaged file was moved.
    m_status = "saved " + what;
    // Said saved only once the file is: until then the slot is in memory and its file is being written.
    if (write_slot("saved " + what))
        m_status = "writing " + what;
}

void DevTools::write_slot() { write_slot(fmt::format("saved slot {}", selected + 1)); }

// Returns true only when the write was queued; a synchronous write leaves the caller's status in
// place unless it fails.
bool DevTools::write_slot(std::string written)
{
    if (!disk_saves() || !m_slots[selected])
        return false;
    std::filesystem::path const file = slot_file(*m_saves_dir, selected + 1);
    std::string const shown = platform::utf8(file);
    // A file that could not be read is the player's until they clear it: it goes aside, never under.
    if (std::string& damage = m_damage[selected]; !damage.empty()) {
        // Moved aside before any new bytes are written; if it cannot move, nothing is written and
        // the damage stays recorded.
        auto aside = keep_aside(file);
        if (!aside) {
            m_status = fmt::format("{}{}: damaged slot file kept: {}", WRITE_FAILED, shown, aside.error());
            return false;
        }
        damage.clear();
        m_status = fmt::format("{}; damaged file moved to {}", m_status, platform::utf8(*aside));
        written = fmt::format("{}; damaged file moved to {}", written, platform::utf8(*aside));
    }
    auto bytes = encode_save(m_slots[selected]->state, m_identity);
    if (bytes && m_writer) {
        // Each queued job gets an id; m_writing keeps the newest per slot, with the text to show
        // when it lands.
        std::uint64_t const job = m_writer->submit({ .path = file,
                                                     .bytes = std::move(*bytes),
                                                     .write = write_save_file,
                                                     .failure = std::string(WRITE_FAILED) });
        m_writing[selected] = Writing { job, std::move(written) };
        return true;
    }
    // With no background writer the file is written here; an encoding failure is shown the same
    // way as a write failure.
    if (auto done = bytes ? write_save_file(file, *bytes) : Result<void>(fail(bytes.error())); !done)
        m_status = fmt::format("{}{}: {}", WRITE_FAILED, shown, done.error());
    return false;
}

bool DevTools::file_written(files::WriteOutcome const& outcome)
{
    if (!m_saves_dir)
        return false;
    for (std::size_t n = 0; n < SLOTS; ++n) {
        // Outcomes for other paths belong to no slot; false when no slot file matches.
        if (outcome.path != slot_file(*m_saves_dir, n + 1))
            continue;
        std::optional<Writing>& writing = m_writing[n];
        // An older write of the slot ending says nothing of the newest.
        bool const settled = writing && outcome.job >= writing->job;
        // Errors are always shown, from older jobs too.
        if (!outcome.error.empty())
            m_status = fmt::format("{}{}: {}", outcome.failure, platform::utf8(outcome.path), outcome.error);
        else if (settled)
            m_status = std::move(writing->said);
        else
            return true;
        if (settled)
            writing.reset();
        return true;
    }
    return false;
}

void DevTools::load(modes::Modes& host)
{
    std::size_t const number = selected + 1;
    if (!m_slots[selected]) {
        m_status = m_damage[selected].empty() ? fmt::format("load: slot {} is empty", number)
                                              : fmt::format("load: slot {} is damaged: {}", number, m_damage[selected]);
        return;
    }
    Slot const& slot = *m_slots[selected];
    std::optional<game::Game> game;
    std::optional<SaveHistory> history;
    // A slot saved in this run loads from its snapshot; one read from disk is replayed and must
    // match its saved frame.
    if (slot.snapshot) {
        game = *slot.snapshot;
        history = slot.state.history;
    } else if (!slot.state.history) {
        m_status = "load: save has no gameplay history";
        return;
    } else {
        auto replayed = replay_save(*slot.state.history, *m_shared_rom, slot.state.stage, slot.state.frame_checksum,
                                    m_kit, m_replay_progress);
        if (!replayed) {
            m_status = fmt::format("load: {}", replayed.error());
            return;
        }
        game = std::move(replayed->game);
        history = std::move(replayed->history);
    }
    // The slot's history replaces the journal before Loaded is added, so Loaded lands at the end
    // of that history.
    host.set_history(std::move(history));
    game->restart_music();
    m_status = fmt::format("loaded slot {} ({})", number, stage_text(game->stage()));
    host.set_mode(game_mode(std::move(*game)));
    host.adopt_game();
    // Journaled last, so a replay also copies the game and restarts its music at this point.
    host.journal(action::Loaded {});
}

void DevTools::clear()
{
    std::size_t const number = selected + 1;
    if (disk_saves()) {
        std::filesystem::path const file = slot_file(*m_saves_dir, number);
        // Queued behind the slot's own writes, which would otherwise bring the file back.
        if (m_writer) {
            std::uint64_t const job
                = m_writer->submit({ .path = file, .bytes = {}, .write = files::remove_file, .failure = "clear: " });
            m_writing[selected] = Writing { job, fmt::format("cleared slot {}", number) };
        } else if (auto removed = files::remove_file(file, {}); !removed) {
            m_status = fmt::format("clear: {}: {}", platform::utf8(file), removed.error());
            return;
        }
    }
    // The in-memory slot and its damage go even while the removal is still queued.
    m_slots[selected].reset();
    m_damage[selected].clear();
    m_status = fmt::format("cleared slot {}", number);
}

void DevTools::rename(std::string_view text)
{
    if (!m_slots[selected])
        return;
    // Cut to MAX_SLOT_NAME code points, then written at once when disk saves are on.
    m_slots[selected]->state.name = sanitize_label(text, MAX_SLOT_NAME);
    write_slot();
}

void DevTools::warp(modes::Modes& host, stage::StageId stage)
{
    // Marked as changed even when the warp then fails.
    host.game_mut();
    auto built = [&]() -> Result<game::Game> {
        // A running game advances to the stage; otherwise a fresh run starts with default options,
        // as first_mode does.
        if (game::Game const* current = current_game(host)) {
            game::Game next = TRY(current->advance_stage(stage));
            next.restart_music();
            return next;
        }
        game::Game fresh = TRY(game::Game::load_stage(m_shared_rom, stage));
        fresh.start_run(game_types::GameOptions {});
        fresh.set_screens(m_kit.screens);
        return fresh;
    }();
    if (!built) {
        m_status = fmt::format("warp {}: {}", stage_text(stage), built.error());
        return;
    }
    // Journaled only on success, so a replayed warp builds the same stage.
    host.journal(action::Warp { stage });
    m_status = fmt::format("warped to {}", stage_text(stage));
    host.set_mode(game_mode(std::move(*built)));
    host.adopt_game();
}

void DevTools::skip(modes::Modes& host)
{
    host.game_mut();
    // Journaled whether or not a game runs, so the replay walks through the same actions in the
    // same order.
    host.journal(action::Skip {});
    if (game::Game* game = current_game(host)) {
        game->skip_stage();
        m_status = fmt::format("skipping {}", stage_text(game->stage()));
    } else {
        m_status = "skip: no game running";
    }
}

void DevTools::set_powered(modes::Modes& host, bool on)
{
    host.game_mut();
    host.journal(action::Power { on });
    if (game::Game* game = current_game(host)) {
        game->set_powered(on);
        m_status = on ? "powered up" : "powered down";
    }
}

void DevTools::set_infinite(modes::Modes& host, bool on)
{
    host.game_mut();
    host.journal(action::Infinite { on });
    if (game::Game* game = current_game(host))
        game->set_infinite(on);
}

void DevTools::set_invincible(modes::Modes& host, bool on)
{
    host.game_mut();
    host.journal(action::Invincible { on });
    if (game::Game* game = current_game(host))
        game->set_invincible(on);
}

void DevTools::refill(modes::Modes& host)
{
    host.game_mut();
    host.journal(action::Refill {});
    if (game::Game* game = current_game(host)) {
        game->refill();
        m_status = "health and ninjutsu refilled";
    }
}

std::optional<bool> DevTools::powered(modes::Modes& host) const
{
    if (game::Game const* game = current_game(host))
        return game->combat().weapons().player_block.powered != 0;
    return std::nullopt;
}

void DevTools::enable_disk_saves(loop::PlayHost& host, std::array<bool, 4> effects,
                                 std::optional<std::filesystem::path> const& folder)
{
    enable_disk_saves(as_modes(host), effects, folder);
}

void DevTools::before_tick(loop::PlayHost& host) { before_tick(as_modes(host)); }
void DevTools::after_tick(loop::PlayHost& host) { after_tick(as_modes(host)); }
void DevTools::save(loop::PlayHost& host, std::uint64_t total_ticks) { save(as_modes(host), total_ticks); }
void DevTools::load(loop::PlayHost& host) { load(as_modes(host)); }

} // namespace quillon::devtools_replay
