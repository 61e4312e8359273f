#pragma once

// The running game: one substage with its live part, the player, the live
// combat, the composed stage and everything a run carries from tick to tick.
// A Game is a plain value: a copy duplicates everything but the ROM image and
// the art loaded once (player frames, fonts, HUD), which never change after
// the load and are shared.

#include "core/result.h"
#include "game/options.h"
#include "game/practice.h"
#include "game_types/game_options.h"
#include "game_types/game_signal.h"
#include "hud/data.h"
#include "modes/mode.h"
#include "modes/running_game.h"
#include "player/player.h"
#include "ninjutsu_fx/effect.h"
#include "player_assets/assets.h"
#include "profile/data.h"
#include "riding/state.h"
#include "section_combat/context.h"
#include "stage/data.h"
#include "stage/parts.h"
#include "stage_objects/objects.h"
#include "text/font.h"
#include "scene/scene.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>
#include <vector>

namespace quillon::render {
class Frame;
}

namespace quillon::game {

using SharedRom = modes::SharedRom;
using stage::StageId;

// Bits of Game::requests, raised during a tick and served by the next update or tick.
inline constexpr std::uint8_t REQUEST_DIED = 0x01;
inline constexpr std::uint8_t REQUEST_STAGE_FINISHED = 0x02;
inline constexpr std::uint8_t REQUEST_DOOR = 0x08;

inline constexpr std::uint32_t NEW_GAME_TOP_SCORE = 10000;
inline constexpr std::size_t MAX_MARKERS = 32;
inline constexpr std::size_t SOUND_QUEUE_LIMIT = 256;

// Bits of a part record's words that the game reads.
inline constexpr std::uint16_t VIEW_WIDE_EXIT = 0x0001;                 // w4
inline constexpr std::uint16_t VIEW_CAMERA_PAN = 0x0040;                // w4
inline constexpr std::uint16_t MODE_DOOR_TO_NEXT = 0x0020;              // w7
inline constexpr std::uint16_t MODE_SQUARE_EXIT = 0x0040;               // w7
inline constexpr std::uint16_t MODE_EXIT_DOOR = 0x0400;                 // w7
inline constexpr std::uint16_t MODE_DOOR_AT_START = 0x0800;             // w7
inline constexpr std::uint16_t MODE_BOSS_PART = stage::MODE_BOSS_ARENA; // w7

// A 14-step fade; state 0 out, 1 in, 2 idle.
struct Fade {
    static constexpr std::uint8_t OUT = 0, IN = 1, IDLE = 2;
    std::uint8_t state = IDLE;
    std::uint8_t counter = 0;

    bool running() const { return state != IDLE; }
    static Fade fade_out() { return { OUT, 1 }; }
    static Fade fade_in() { return { IN, 0 }; }
    bool operator==(Fade const&) const = default;
};

inline constexpr std::uint8_t DOOR_AT_START = 0;
inline constexpr std::uint8_t DOOR_EXIT = 1;
inline constexpr std::uint8_t DOOR_NONE = 2;

// A door blasted open in a short script, at a part's start or at its exit.
struct DoorSequence {
    std::int32_t x = 0, y = 0; // the door's anchor, stage pixels
    std::int32_t timer = 16;
    std::uint8_t step = 0;
    std::uint8_t action = 0; // request bits raised at the end
    std::uint8_t variant = DOOR_NONE;

    bool operator==(DoorSequence const&) const = default;
};

// The live part's automatic scrolling; speeds 16.16 per tick.
struct Autoscroll {
    std::int32_t speed_y = 0, speed_x = 0;
    std::int32_t y = 0, x = 0; // the camera position the scrolling has reached
    std::int32_t step_y = 0;   // this tick's vertical speed, else 0
    std::uint16_t frac_y = 0, frac_x = 0;
    bool vertical = false, horizontal = false, running = false, skip_once = false;

    void step();
    bool operator==(Autoscroll const&) const = default;
};

// From a part record's autoscroll word (w13) and the camera.
Autoscroll make_autoscroll(std::uint16_t flags, std::int32_t camera_x, std::int32_t camera_y);

struct PartMarker {
    std::uint32_t x = 0, y = 0;
    std::uint16_t mapping = 0; // 932..947

    bool operator==(PartMarker const&) const = default;
};

inline constexpr std::uint8_t PAN_MOVING = 0, PAN_ARRIVED = 1, PAN_NONE = 2;

struct CameraPan {
    std::int32_t x = 0, y = 0;
    std::uint8_t state = PAN_NONE;

    bool operator==(CameraPan const&) const = default;
};

struct DeathState {
    bool active = false;
    std::uint8_t kind = 0; // the player state that started it
    std::uint16_t timer = 0;

    bool operator==(DeathState const&) const = default;
};

// Left and Right swapped while a mirror signal holds.
struct InputMirror {
    std::uint16_t last_directions = 0;
    bool on = false, aux = false, was_mirrored = false;

    void apply(std::uint16_t& held, std::uint16_t& pressed);
    bool operator==(InputMirror const&) const = default;
};

struct ExtraLife {
    std::uint32_t next = 0, step = 0;

    bool operator==(ExtraLife const&) const = default;
};

// The boss palette program a palette operation 1 starts; the scene has no
// runner for it yet, so the game keeps what was asked.
struct PaletteFlash {
    bool active = false;
    game_types::palette::StartFlash program;

    bool operator==(PaletteFlash const&) const = default;
};

using PartBounds = stage::CameraBounds;

// The signals the stage objects' step takes, held over from the tick's signal passes.
using StageSignal
    = std::variant<game_types::signal::SpawnPickup, game_types::signal::PinDevice, game_types::signal::BlockEdit>;

// What one step of the death sequence does at its timer.
struct DeathEvents {
    std::optional<std::uint8_t> event; // a sound event kind
    bool slow_down = false;
    bool over = false;

    bool operator==(DeathEvents const&) const = default;
};
DeathEvents death_events(std::uint16_t timer, std::uint8_t lives, bool attack_pressed, std::uint8_t kind);

// The screens the game hands over to; an empty entry is a screen this build
// lacks, and the game then does what it does without it.
struct GameScreens {
    std::function<modes::ModePtr(modes::ModePtr)> pause;
    std::function<modes::ModePtr(modes::ModePtr)> stage_clear;
    std::function<modes::ModePtr(modes::ModePtr)> game_over;
};

// What a run carries from stage to stage.
struct Session {
    profile::Run run;
    game_types::GameOptions options;
    std::uint32_t top_score = NEW_GAME_TOP_SCORE;
    std::uint16_t demo_counter = 0;
    std::uint8_t continues_left = 0;
    std::optional<ExtraLife> extra_life;
    // What the round-clear bonuses look at.
    struct Round {
        bool threw = false, used_ninjutsu = false, damaged = false;
        bool operator==(Round const&) const = default;
    } round;
    bool game_complete = false;
    // The combat record has no game-over mark of its own.
    bool game_over = false;
    // A stage advance inside a tick that failed: the run cannot go on.
    std::optional<std::string> failure;
    // Set while the game is a practice attempt.
    std::optional<PracticeRun> practice_run;
};

// Fades and what a signal changes in how the game looks and steers.
struct Presentation {
    Fade fade_in, death_fade, door_fade;
    PaletteFlash palette_flash;
    InputMirror mirror;
};

struct CameraState {
    Autoscroll autoscroll;
    CameraPan pan;
    std::int64_t scroll_y = 0; // 16.16
    std::int32_t last_y = 0;
    bool view_locked = false; // signal 21: a boss part's camera stays where it is
};

// The substage as loaded: every part's records, the section cache and the art loaded once.
struct LoadedStage {
    std::vector<stage::PartRecord> parts;
    std::vector<stage::ScrollRule> scroll_rules;
    std::vector<PartBounds> part_bounds;
    // The section cache: filled by the load, emptied when a part becomes live.
    std::vector<std::shared_ptr<assets::StageAssets const>> section_assets;
    std::vector<std::shared_ptr<section_combat::CombatContext const>> section_combat;
    std::vector<PartMarker> markers;
    std::shared_ptr<player_assets::PlayerAssets const> player_assets;
    std::shared_ptr<text::FontSet const> text_art;
    std::shared_ptr<hud::Hud const> hud;
};

struct SoundState {
    std::vector<std::uint8_t> queue;
    std::uint8_t current_music = 0;
    std::optional<std::uint8_t> pending_music;
};

// The one way tests set up run values that only long play reaches (a score,
// a damaged round, the last continue); the program never calls it. Values left
// empty stay as they are.
struct RunSetup {
    std::optional<std::uint32_t> score;
    std::optional<std::uint8_t> health, max_health, lives, ninjutsu_stock;
    std::optional<Session::Round> round;
    std::optional<std::uint8_t> continues_left;
    std::optional<bool> game_over;
    std::optional<ExtraLife> extra_life;
};

class GameSession;
class TestAccess;

class Game {
public:
    // Defined beside the loader: built inline, every includer would compile
    // the copy and move of each member's containers again.
    Game(Game const&);
    Game(Game&&) noexcept;
    Game& operator=(Game const&);
    Game& operator=(Game&&) noexcept;
    ~Game();

    // Every part of the substage is read and checked; the requested part is live.
    static Result<Game> load_stage(SharedRom rom, StageId stage);
    // A new game built for `next`, carrying the run over; this game is left alone.
    Result<Game> advance_stage(StageId next) const;
    // Part 0 of this substage again, after a game over.
    Result<Game> continue_game() const;
    // Turns a game fresh from load_stage into a practice attempt.
    void start_practice(modes::SceneContext const& context, modes::PracticeKind kind,
                        std::optional<profile::Record> best);

    // One update of the game as a mode: fades, game over, pause and the tick.
    std::optional<modes::Transition> update(std::uint16_t held, std::uint16_t pressed);
    // One fixed step with buttons already in the game's layout.
    void tick(std::uint16_t held, std::uint16_t pressed);
    // The stage after this one; a count that cannot be read is an error.
    Result<std::optional<StageId>> find_next_stage() const;

    // One picture of the game; the frame may be wider than the console's.
    void draw(render::Frame& frame) const;

    // A new run with these options.
    void start_run(game_types::GameOptions const& options);

    // Sounds.
    void take_sound_commands(std::vector<std::uint8_t>& out);
    void resync_music(std::uint8_t status);
    void event_sound(std::uint8_t event);
    void play_music(std::uint8_t music);

    rom::RomBytes rom_bytes() const { return *m_rom; }

    // What the game shows of itself.
    Session const& session() const { return m_session; }
    Presentation const& presentation() const { return m_presentation; }
    CameraState const& camera() const { return m_camera; }
    LoadedStage const& loaded() const { return m_loaded; }
    SoundState const& sound() const { return m_sound; }
    section_combat::CombatContext const& combat() const { return m_combat; }
    scene::StageScene const& scene() const { return m_scene; }
    player::Player const& player() const { return m_player; }
    stage_objects::StageObjects const& objects() const { return m_objects; }
    riding::SpecialState const& special() const { return m_special; }
    std::optional<ninjutsu_fx::NinjutsuFx> const& ninjutsu_fx() const { return m_ninjutsu_fx; }
    SharedRom const& rom() const { return m_rom; }
    std::shared_ptr<GameScreens const> const& screens() const { return m_screens; }
    StageId const& stage() const { return m_stage; }
    std::uint8_t requests() const { return m_requests; }
    std::uint32_t score() const { return m_combat.run().score; }
    // The higher of the top score and this run's score.
    std::uint32_t best_score() const { return std::max(m_session.top_score, m_combat.run().score); }
    text::FontSet const* text_art() const { return m_loaded.text_art.get(); }
    stage::PartRecord const& live_part() const { return m_loaded.parts[m_stage.part]; }

    // What the screens around the game do to it.
    // The run cannot go on; the message says why.
    void fail_run(std::string message) { m_session.failure = std::move(message); }
    void set_screens(std::shared_ptr<GameScreens const> screens) { m_screens = std::move(screens); }
    // Palette, parallax, priority, vegetation.
    void set_effects(std::array<bool, 4> const& effects);
    void set_top_score(std::uint32_t score) { m_session.top_score = score; }
    void set_demo_counter(std::uint16_t counter) { m_session.demo_counter = counter; }
    void set_run_id(std::uint64_t id) { m_session.run.id = id; }
    void set_shurikens(std::uint16_t count) { m_combat.run().shurikens = count; }
    void choose_ninjutsu(std::uint8_t choice) { m_combat.weapons().ninjutsu_byte = choice; }
    void start_fade_in() { m_presentation.fade_in = Fade::fade_in(); }
    // The current track starts again when the game next runs.
    void restart_music() { m_sound.pending_music = m_sound.current_music; }
    // A tally step: the score goes up, with the top score, extra life and run record following it.
    void add_bonus(std::uint32_t amount);
    // A new round starts with a clean record of throws, ninjutsu and damage.
    void start_round() { m_session.round = {}; }
    // The last stage is behind: the game stands complete instead of finishing its stage.
    void complete_game();
    void use_continue();
    // The player ended the game at its game over (END, or the countdown ran out): no continue is left to take.
    void forgo_continues() { m_session.continues_left = 0; }
    // The stage's palette and tile effects run on while the game is paused; their sounds are queued.
    void step_paused_scene();

    // What the developer tools change on purpose.
    void set_lives_at_least(std::uint8_t lives);
    // Full health again unless the player is already dying.
    void lock_health();
    void refill();
    void set_powered(bool on) { m_combat.weapons().player_block.powered = on ? 1 : 0; }
    void set_infinite(bool on) { m_session.options.infinite = on; }
    void set_invincible(bool on) { m_session.options.invincible = on; }
    void skip_stage() { m_requests |= REQUEST_STAGE_FINISHED; }

    // Tests only: see RunSetup.
    void set_up_for_test(RunSetup const& setup);

private:
    // The game module's own tests set situations up and run the tick's steps
    // one at a time through TestAccess (tests/game/test_access.h); nothing
    // else reaches past the interface above.
    friend class TestAccess;
    // The game as the mode host runs it, and a practice attempt around it.
    friend class GameSession;
    friend std::optional<modes::Transition> practice_update(Game& game, std::uint16_t held, std::uint16_t pressed);
    friend modes::Transition finish_practice(Game& game, bool completed);
    // The signal passes and the palette operations.
    class SessionPass;
    class ScenePass;
    class PaletteEffects;

    Game() = default;

    // Run start and options.
    void apply_options();
    void check_extra_life();
    // Melee only removes the shuriken stock; infinite fills it.
    void apply_shuriken_options();

    // Sections.
    struct Section {
        assets::StageAssets assets;
        section_combat::CombatContext combat;
    };
    Section take_section(std::size_t part);
    void enter_door();
    // True when no life was left.
    bool restart_section();
    void refresh_part();
    void place_player(player::Player fresh);
    void reset_part_state();
    void load_part_objects();
    void renew_part_records();
    void settle_camera();
    void carry_session_into(Game& next) const;
    void replace_combat(section_combat::CombatContext fresh, bool keep_protection);

    // Sounds.
    void request_sound(std::uint8_t command);
    void request_sounds(std::span<std::uint8_t const> commands);
    bool muting() const { return m_death.active && !(m_requests & REQUEST_DIED); }

    // Camera and exits.
    void camera_follow();
    std::pair<std::int32_t, std::int32_t> camera_limits() const;
    void publish_camera();
    void keep_player_in_view();
    std::uint8_t camera_lock(std::uint8_t sequence, std::uint8_t lock_request) const;
    void camera_clamp(std::uint8_t lock_request);
    bool check_exit();
    bool walk_to_next_part();
    void start_door_sequence();
    void door_sequence_step();
    // The door's blocks open and its pieces fly; then the blast.
    void open_door(DoorSequence const& door);
    void blast_door(DoorSequence const& door);
    void sound_cues(std::uint16_t pressed);
    // The water splashes of the player's terrain events; the events are used up.
    void splash_terrain_events();
    PartBounds const& live_bounds() const { return m_loaded.part_bounds[m_stage.part]; }
    stage::ScrollRule const& live_rule() const { return m_loaded.scroll_rules[m_stage.part]; }

    // The board's slash trail stays on the player while his animation is the one it belongs to.
    void follow_player_effects();

    // Ninjutsu: true when normal play runs on this tick.
    bool special_step();
    void start_ninjutsu(std::uint8_t kind);
    bool pay_mijin_price();

    // Signals.
    void signals(std::span<game_types::GameSignal const> list);
    // The stage objects' step, with the devices the player's probes touched (bit n: record n).
    void stage_signals(std::uint32_t contact_bits);
    // What the stage objects' update reported, with the block edits of the signals taken before it.
    void apply_stage_outcome(stage_objects::TickOutcome const& outcome, std::span<StageSignal const> deferred);
    void apply_block_edit(std::int32_t x, std::int32_t y, std::uint8_t block);
    void apply_palette_op(game_types::PaletteOp const& op);
    void spawn_signal_pickup(game_types::signal::SpawnPickup const& pickup);
    void step_exit_fade(std::uint16_t exit_word);

    // Run record.
    void count_hits(std::span<section_combat::HitEntry const> hits);
    void count_run_ticks();
    void start_fight();
    void track_fight();
    void test_candidates();
    void record_stage_result();
    void find_secret_areas();

    // The tick's steps.
    void choose_weapon(std::uint16_t pressed);
    void play_tick(std::uint16_t held, std::uint16_t pressed);
    void on_foot(std::uint16_t held, std::uint16_t pressed, bool casting);
    void fall_to_death();
    section_combat::CombatOutcome hits_on_player(std::int32_t px, std::int32_t py);
    void player_effects();
    void riding(std::uint16_t held, std::uint16_t pressed);
    void show_scene_palettes(std::int32_t shake);
    void enemy_step(bool down_held);
    void weapon_step();
    void publish_player_to_combat(bool down_held);
    void take_outcome(section_combat::CombatOutcome const& outcome);
    void start_death(std::uint8_t kind, std::uint16_t timer);
    bool fell_out_of_view() const;
    bool serve_requests();
    void close_tick(bool held_tick);
    std::optional<modes::Transition> hand_over(std::function<modes::ModePtr(modes::ModePtr)> GameScreens::*screen);

    // The data, grouped by what it is for.
    Session m_session;
    Presentation m_presentation;
    CameraState m_camera;
    LoadedStage m_loaded;
    SoundState m_sound;
    section_combat::CombatContext m_combat;
    scene::StageScene m_scene;
    // `death`: whether the player is dying, how, and the sequence's timer.
    DeathState m_death;
    // `special`: the riding state of a horse or surf-board stage, or none.
    riding::SpecialState m_special;
    // A running ninjutsu; while it exists it decides whether play runs.
    std::optional<ninjutsu_fx::NinjutsuFx> m_ninjutsu_fx;
    // `deferred_signals`: pins, pickups and block edits held for the stage objects' step; a door, a
    // respawn and a stage advance keep them.
    std::vector<StageSignal> m_deferred_signals;
    player::Player m_player;
    stage_objects::StageObjects m_objects;
    stage_objects::BonusCounts m_bonus;
    DoorSequence m_door_sequence;
    SharedRom m_rom;
    StageId m_stage;
    // `pending_door`: the part a door leads to, taken by the door transition.
    std::optional<std::size_t> m_pending_door;
    // `requests`: the REQUEST_ bits raised during a tick, served by the next update or tick.
    std::uint8_t m_requests = 0;
    // `hold_ticks`: ticks for which normal play is held (the hit-stop, the slowed death), at most 255.
    std::uint8_t m_hold_ticks = 0;
    std::shared_ptr<GameScreens const> m_screens;
};

// The door sequence a part starts with (w7 bit 11), read from the cartridge.
Result<DoorSequence> stage_start_words(rom::RomBytes rom, StageId stage, std::uint16_t mode_flags);
// The door data a later tick reads, for every part with a door sequence.
Result<void> check_door_data(rom::RomBytes rom, std::vector<stage::PartRecord> const& parts);
// The blinking marker of a part; none for a boss part (skip set) or an entry of $FFFF.
Result<std::optional<PartMarker>> read_part_marker(rom::RomBytes rom, StageId stage, bool skip);

// Whether the player at pixel (x, y) has reached the part's exit.
bool exit_reached(stage::PartRecord const& part, std::int32_t x, std::int32_t y, std::uint16_t mode_flags);
// A player position (8.8) carried into the part's plane.
std::pair<std::int32_t, std::int32_t> plane_position(stage::PartRecord const& part, std::int32_t x, std::int32_t y);

// Combat values that outlive a part: copied from `from` into the new record.
void carry_combat_values(section_combat::CombatContext const& from, section_combat::CombatContext& into);
// Keeps, in order, the objects whose removed flag is clear.
void drop_removed(std::vector<combat::CombatObject>& objects);
// Keeps, in order, the enemy slots whose spawn record is the pickup scheduler (type $40).
void practice_filter(std::vector<enemies::EnemySlot>& slots, std::vector<combat::SpawnRecord> const& records);

} // namespace quillon::game
