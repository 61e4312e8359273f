#pragma once

// The screens between rounds of play, as one wrapper around the game: the
// fade-out of a finished stage, then the next substage at once, or the round
// clear with its bonus tally and the next round's card, or the ending; and the
// card alone before a new or continued game.

#include "game/game.h"
#include "modes/factory.h"
#include "modes/held_screen.h"
#include "modes/mode.h"
#include "render/fade.h"
#include "rom/reader.h"
#include "text/text_block.h"
#include "vdp/vdp.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

namespace quillon::round_screens {

using Scenes = std::shared_ptr<modes::SceneBuilders const>;

enum class Phase : std::uint16_t {
    FadeOut = 0,
    Portrait = 1,
    Title = 2,
    Tally = 3,
    TallyDone = 4,
    ClearFadeOut = 5,
    Card = 6,
    CardFadeOut = 7,
};

inline constexpr std::uint64_t SOUND_ROWS = 0x5986;
inline constexpr std::uint8_t CARD_SOUND_ROW = 9;
inline constexpr std::uint8_t PORTRAIT_SOUND_ROW = 10;
inline constexpr std::uint64_t TALLY_SOUND = 0x5C06;
inline constexpr std::uint64_t PORTRAIT_POINTERS = 0x8002C;
inline constexpr std::uint64_t PORTRAIT_MAP = 0xF40E;
inline constexpr std::uint32_t PORTRAIT_PALETTE_SET = 70;
inline constexpr std::uint64_t CARD_TITLES = 0xBE70;
inline constexpr std::uint64_t CARD_SUBTITLES = 0xEC84;
inline constexpr std::array<std::uint64_t, 4> CARD_TILE_SETS { 0x3A1D4, 0xBE8C, 0xC1FC, 0xD372 };
inline constexpr std::uint64_t CARD_MAP = 0xE90E;
inline constexpr std::uint64_t CARD_OVERLAY_MAP = 0xE950;
inline constexpr std::uint32_t CARD_PALETTE_SET = 9;
inline constexpr std::uint64_t CARD_PALETTE_IDS = 0xBA54; // lines 1 and 2, four bytes a round
inline constexpr std::uint64_t CARD_LINE3_IDS = 0xBA70;   // two bytes a round
inline constexpr std::uint64_t CARD_SCROLL = 0xBA7E;      // four bytes a round
inline constexpr std::uint64_t CARD_MARKERS = 0xEB34;     // eight bytes a round
inline constexpr std::uint16_t CARD_MARKER_MAPPING = 880;
inline constexpr std::uint64_t CARD_FRAMES = 0xEB24; // four map pointers
inline constexpr std::uint32_t CARD_ROUNDS = 7;
inline constexpr std::uint32_t PORTRAIT_ROUNDS = 6;

inline constexpr std::uint16_t PORTRAIT_TICKS = 140;
inline constexpr std::uint16_t TITLE_TICKS = 119;
inline constexpr std::uint16_t TALLY_DONE_TICKS = 137;
inline constexpr std::uint16_t CARD_TICKS = 641;
inline constexpr std::uint32_t TALLY_STEP = 1000;

// What a round cleared earns: no shuriken, ninjutsu stock, health, full health, perfect.
struct Bonuses {
    std::array<std::uint32_t, 5> amounts {};
    bool perfect = false;
};
Bonuses round_bonuses(game::Game const& game);

// Where a text block's top-left pixel lies, from its video address.
std::pair<std::int32_t, std::int32_t> text_origin(std::uint16_t video_address);

// A card marker's sprite entry and what its x word is recomputed from.
struct MarkerSprite {
    std::size_t entry = 0;
    std::int32_t x = 0; // the record's x plus the piece's x offset
};

// A round's marker record: where on the map, and the attribute of its pieces.
struct MarkerRecord {
    std::int32_t x = 0, y = 0;
    std::uint16_t attribute = 0;
};

// One sprite-table entry a piece of `mapping` for every record, linked in order
// from entry 0. The whole set is counted first: when it would not fit the
// sprite table, or the mapping has no pieces, nothing is written.
std::vector<MarkerSprite> place_markers(vdp::Vdp& vdp, rom::SpriteMapping const& mapping,
                                        std::span<MarkerRecord const> records);

// The next round's card picture with its markers, and the scroll that moves both.
struct CardArt {
    vdp::Vdp vdp;
    std::vector<MarkerSprite> markers;
    std::uint16_t scroll = 0;
    std::uint32_t round_index = 0;

    // The map scrolls in from tick 120, and the four-frame animation runs every 8 ticks.
    void animate(rom::RomBytes rom, std::uint32_t elapsed);
};
Result<CardArt> build_card_art(rom::RomBytes rom, std::uint32_t round_index);
Result<vdp::Vdp> build_portrait(rom::RomBytes rom, std::uint32_t round);

class RoundScreen final : public modes::HeldScreen {
public:
    // The game's Map function when its stage ends.
    static modes::ModePtr stage_clear(modes::ModePtr held, Scenes scenes);
    // The card before a new or continued game.
    static modes::ModePtr around_game(modes::ModePtr held, Scenes scenes);

    std::optional<modes::Transition> update(std::uint16_t held, std::uint16_t pressed) override;
    void draw(render::Frame& frame) override;
    std::string_view name() const override;

    Phase phase() const { return m_phase; }
    std::uint16_t timer() const { return m_timer; }
    std::array<std::uint32_t, 5> const& bonuses() const { return m_bonuses; }
    bool perfect() const { return m_perfect; }
    std::optional<stage::StageId> target() const { return m_target; }
    render::Fade fade() const { return m_fade; }
    bool has_portrait() const { return m_portrait != nullptr; }
    bool has_card_art() const { return m_card != nullptr; }

    RoundScreen(modes::ModePtr held, Scenes scenes, bool around_game);

private:
    game::Game* held_game();
    void build_art(Phase phase, std::uint16_t timer);
    void build_card();
    void queue_sound_row(std::uint8_t row);
    void tally();
    std::optional<modes::Transition> leave(stage::StageId target);
    std::optional<modes::Transition> finish_run();
    void draw_clear(render::Frame& frame, game::Game const& game) const;
    void draw_card(render::Frame& frame, game::Game const& game) const;

    Scenes m_scenes;
    std::optional<text::TextBlock> m_clear_title, m_clear_tally, m_card_title, m_card_subtitle;
    std::unique_ptr<vdp::Vdp> m_portrait;
    std::unique_ptr<CardArt> m_card;
    std::array<std::uint32_t, 5> m_bonuses {};
    bool m_perfect = false;
    Phase m_phase = Phase::FadeOut;
    std::uint16_t m_timer = 0;
    std::optional<stage::StageId> m_target;
    std::uint32_t m_ticks = 0;
    render::Fade m_fade = render::Fade::out(0);
    bool m_around_game = false;
};

// Fills the game's stage-clear entry and the factory's round card.
void add_round_screens(game::GameScreens& screens, std::shared_ptr<modes::SceneBuilders> const& builders);

} // namespace quillon::round_screens
