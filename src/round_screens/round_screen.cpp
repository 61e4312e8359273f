/*
 * Runs the screens between rounds as a mode that holds the running game and either hands it back
 * or replaces it when done. update steps a phase machine once a tick: the finished stage fades
 * out, then the next substage starts at once, or the portrait, title, bonus tally and a fade lead
 * to the next round's card, or the run finishes. build_art is how each later phase is entered: it
 * sets the timer and fade and builds the portrait, the bonuses or the card art from the cartridge
 * through the free helpers. draw picks the game, the card or the clear screen by phase and applies
 * the shared fade last. around_game enters at the card and, once it has faded, returns the held
 * game unchanged.
 */
#include "round_screens/round_screen.h"

#include "front_vdp/loaders.h"
#include "game/mode.h"
#include "game/screens.h"
#include "input/input.h"
#include "render/frame.h"
#include "rom/reader.h"
#include "rom_regions/regions.h"
#include "text/front_text.h"

#include <algorithm>

namespace quillon::round_screens {

using input::Button;
using input::button_bit;

namespace {

constexpr render::Color TITLE_COLOUR { 255, 182, 36 };
// Any of these buttons, newly pressed, cuts short the portrait, title, tally-done and card waits.
constexpr std::uint16_t SKIP_BUTTONS
    = button_bit(Button::C) | button_bit(Button::B) | button_bit(Button::Start) | button_bit(Button::A);
// The name tables the portrait can fill: one word a cell of video memory.
constexpr std::uint64_t MAX_PORTRAIT_CELLS = 0x8000;
// The card map holds still for its first 120 ticks, then scrolls a pixel a tick.
constexpr std::int32_t CARD_SCROLL_START = 120;

// A pointer or text block that cannot be read becomes an empty optional, so the caller only skips
// drawing that text instead of failing.
std::optional<text::TextBlock> block_at_pointer(rom::RomBytes rom, std::uint64_t at)
{
    auto pointer = rom_regions::read_pointer(rom, at);
    if (!pointer)
        return std::nullopt;
    auto block = text::read_text_block(rom, *pointer);
    return block ? std::optional { std::move(*block) } : std::nullopt;
}

// Palettes are 32 bytes apart, sixteen words each; id 3 reads the words starting at PALETTES + 96.
Result<std::array<std::uint16_t, 16>> read_palette(rom::RomBytes rom, std::uint8_t id)
{
    std::array<std::uint16_t, 16> words {};
    for (std::size_t i = 0; i < words.size(); ++i)
        words[i] = TRY(rom::read_word(rom, front_vdp::PALETTES + 32u * id + 2 * i));
    return words;
}

// `count` may be smaller than the block, which is how the perfect-bonus rows are left off; it is
// clipped to the block's length.
void draw_block(render::Frame& frame, text::FontSet const& font, text::TextBlock const& block, std::size_t count,
                std::int32_t scale, render::Color colour)
{
    auto const [x0, y0] = text_origin(block.video_address);
    std::string_view const characters(reinterpret_cast<char const*>(block.characters.data()),
                                      std::min(count, block.characters.size()));
    text::draw_text(frame, font, characters, x0, y0, block.width, text::GlyphStyle { std::nullopt, scale, colour });
}

void write_digits(std::vector<std::uint8_t>& text, std::size_t at, std::uint32_t value, std::size_t width)
{
    text::write_chars(text, at, text::fixed_digits(value, width));
}

} // namespace

std::pair<std::int32_t, std::int32_t> text_origin(std::uint16_t video_address)
{
    // A worked case, address 0xC104: x0 = 4 * 0x04 = 16; the sum 0x10104 is cut to 16 bits as
    // 0x0104, shifted to 0x10 and masked, so y0 = 16.
    std::int32_t const x0 = 4 * (video_address & 0x7E);
    std::int32_t const y0 = (static_cast<std::uint16_t>(video_address + 0x4000u) >> 4) & 0xFF8;
    return { x0, y0 };
}

// Example: 4 of 8 health, 2 ninjutsu unused, no throws: 30000, 10000, 2000, 0 for full health, and
// no perfect bonus, which also needs no damage.
Bonuses round_bonuses(game::Game const& game)
{
    auto const& combat = game.combat();
    bool const full = combat.run().health == combat.run().max_health;
    Bonuses bonuses;
    bonuses.amounts[0] = game.session().round.threw ? 0 : 30000;
    bonuses.amounts[1]
        = game.session().round.used_ninjutsu ? 0 : std::uint32_t { combat.weapons().ninjutsu_stock } * 5000;
    bonuses.amounts[2] = std::uint32_t { combat.run().health } * 500;
    bonuses.amounts[3] = full ? 10000 : 0;
    bonuses.perfect
        = !game.session().round.damaged && !game.session().round.threw && !game.session().round.used_ninjutsu && full;
    bonuses.amounts[4] = bonuses.perfect ? 50000 : 0;
    return bonuses;
}

Result<vdp::Vdp> build_portrait(rom::RomBytes rom, std::uint32_t round)
{
    // Rounds count from 1 here; the pointer table below is indexed by round - 1, four bytes an
    // entry.
    if (round < 1 || round > PORTRAIT_ROUNDS)
        return fail("round clear has portraits only for rounds 1..6");
    auto vdp = vdp::Vdp {};
    std::uint64_t const table = TRY(rom_regions::read_pointer(rom, PORTRAIT_POINTERS));
    std::uint64_t const art = TRY(rom_regions::read_pointer(rom, table + 4 * (round - 1)));
    TRY(front_vdp::load_descriptor_lz_tile_block(vdp, rom, art));
    auto const header = TRY(front_vdp::read_map_header(rom, PORTRAIT_MAP));
    std::uint64_t const cells = std::uint64_t { header.width } * header.height;
    if (cells > MAX_PORTRAIT_CELLS)
        return fail("round clear portrait map is larger than video memory");
    // Each cell names its own tile in order (0, 1, 2…), so the map shows the loaded art row by row
    // at the header's width.
    std::vector<std::uint16_t> names(cells);
    for (std::size_t i = 0; i < names.size(); ++i)
        names[i] = static_cast<std::uint16_t>(i);
    vdp.write_name_block(header.address, static_cast<std::uint16_t>(std::min<std::uint32_t>(header.width, 0xFFFF)),
                         header.base_attribute, names);
    vdp.cram = TRY(front_vdp::read_palette_set(rom, PORTRAIT_PALETTE_SET));
    return vdp;
}

Result<CardArt> build_card_art(rom::RomBytes rom, std::uint32_t i)
{
    // Indexes 0 to 6 only; the index also sizes the marker loop below.
    if (i >= CARD_ROUNDS)
        return fail("round card has seven marker records");
    auto card = std::make_unique<CardArt>();
    card->round_index = i;
    vdp::Vdp& vdp = card->vdp;
    for (std::uint64_t const set : CARD_TILE_SETS)
        TRY(front_vdp::load_flag_lz_tile_block(vdp, rom, set));
    TRY(front_vdp::load_byte_map(vdp, rom, CARD_MAP));
    TRY(front_vdp::load_flag_lz_byte_map(vdp, rom, CARD_OVERLAY_MAP));
    vdp.cram = TRY(front_vdp::read_palette_set(rom, CARD_PALETTE_SET));
    std::array<std::uint8_t, 3> const ids { TRY(rom::read_byte(rom, CARD_PALETTE_IDS + 4 * i)),
                                            TRY(rom::read_byte(rom, CARD_PALETTE_IDS + 4 * i + 1)),
                                            TRY(rom::read_byte(rom, CARD_LINE3_IDS + 2 * i)) };
    for (std::size_t line = 0; line < ids.size(); ++line) {
        auto const words = TRY(read_palette(rom, ids[line]));
        std::copy(words.begin(), words.end(), vdp.cram.begin() + std::ptrdiff_t(16 * (line + 1)));
    }
    card->scroll = TRY(rom::read_word(rom, CARD_SCROLL + 4 * i));

    auto const mapping = TRY(rom::read_sprite_mapping(rom, CARD_MARKER_MAPPING));
    std::vector<MarkerRecord> records;
    // Markers for every round up to and including the coming one are placed, so round index 2 gets
    // three records.
    for (std::uint32_t s = 0; s <= i; ++s) {
        std::uint64_t const at = CARD_MARKERS + 8 * s;
        auto attribute = TRY(rom::read_word(rom, at + 4));
        // The coming round's marker is drawn one palette line up.
        if (s == i)
            attribute = static_cast<std::uint16_t>(attribute + 0x2000);
        records.push_back({ TRY(rom::read_signed_word(rom, at)), TRY(rom::read_signed_word(rom, at + 2)), attribute });
    }
    card->markers = place_markers(vdp, mapping, records);
    // place_markers leaves each sprite's x word unset; this call writes it and the tick-0 scroll
    // before the first frame.
    card->animate(rom, 0);
    return std::move(*card);
}

std::vector<MarkerSprite> place_markers(vdp::Vdp& vdp, rom::SpriteMapping const& mapping,
                                        std::span<MarkerRecord const> records)
{
    std::vector<MarkerSprite> markers;
    // Counted before any write; the zero check also keeps `entry - 1` below from wrapping when
    // nothing was placed.
    std::size_t const entries = records.size() * mapping.pieces.size();
    if (entries == 0 || entries > vdp::Vdp::SPRITE_COUNT)
        return markers;
    std::size_t entry = 0;
    for (MarkerRecord const& record : records) {
        for (rom::SpritePiece const& piece : mapping.pieces) {
            auto& sprite = vdp.sat[entry];
            // Y is offset by 128 into sprite space and held to nine bits: a record y of 40 with a
            // piece offset of -8 gives 160.
            sprite[0] = static_cast<std::uint16_t>((record.y + piece.y_offset + 128) & 0x1FF);
            // The low byte links each entry to the next one.
            sprite[1] = static_cast<std::uint16_t>((piece.width - 1) << 10 | (piece.height - 1) << 8 | (entry + 1));
            sprite[2] = static_cast<std::uint16_t>(record.attribute + piece.attributes);
            markers.push_back({ entry, record.x + piece.x_offset });
            ++entry;
        }
    }
    // The last entry's link is cleared so the chain ends at the final marker.
    vdp.sat[entry - 1][1] &= 0xFF00;
    return markers;
}

void CardArt::animate(rom::RomBytes rom, std::uint32_t t)
{
    // Example, scroll 200: at t = 150 the map has moved 30 pixels; from t = 320 on it stays at
    // 200.
    std::int32_t const d
        = std::min<std::int32_t>(scroll, std::max<std::int32_t>(std::int32_t(t) - CARD_SCROLL_START, 0));
    for (auto& line : vdp.line_scroll)
        line.plane_b = static_cast<std::int16_t>(-d);
    for (MarkerSprite const& marker : markers)
        vdp.sat[marker.entry][3] = static_cast<std::uint16_t>((marker.x - d + 128) & 0x1FF);
    if (t % 8 != 0)
        return;
    // Every eighth tick steps through four map pointers: t = 40 reads the second. A pointer or map
    // that fails to load leaves the previous frame shown.
    auto map = rom_regions::read_pointer(rom, CARD_FRAMES + 4 * ((t / 8) % 4));
    if (map)
        (void)front_vdp::load_byte_map(vdp, rom, *map);
}

RoundScreen::RoundScreen(modes::ModePtr held, Scenes scenes, bool around_game)
    : HeldScreen(std::move(held))
    , m_scenes(std::move(scenes))
    , m_around_game(around_game)
{
    // Without a held game the clear texts stay empty and draw shows black.
    if (game::Game* game = held_game()) {
        auto [title, tally]
            = text::read_round_screen_texts(game->rom_bytes(), text::ROUND_CLEAR_TITLE, text::ROUND_CLEAR_TALLY);
        m_clear_title = std::move(title);
        m_clear_tally = std::move(tally);
    }
}

modes::ModePtr RoundScreen::stage_clear(modes::ModePtr held, Scenes scenes)
{
    auto screen = std::make_unique<RoundScreen>(std::move(held), std::move(scenes), false);
    // When no target is set here, the fade-out ends in finish_run instead of a new stage.
    if (game::Game* game = screen->held_game()) {
        auto next = game->find_next_stage();
        // A count that cannot be read is a broken cartridge, not a finished game.
        if (!next)
            game->fail_run(next.error());
        else
            screen->m_target = *next;
    }
    return screen;
}

modes::ModePtr RoundScreen::around_game(modes::ModePtr held, Scenes scenes)
{
    auto screen = std::make_unique<RoundScreen>(std::move(held), std::move(scenes), true);
    // The target is the current stage, so the card shows the round about to be played.
    if (game::Game const* game = screen->held_game())
        screen->m_target = game->stage();
    screen->build_art(Phase::Card, CARD_TICKS);
    return screen;
}

game::Game* RoundScreen::held_game() { return game::game_of(m_held.get()); }

std::string_view RoundScreen::name() const
{
    // During the fade-out the game itself is still what is drawn.
    if (m_phase == Phase::FadeOut)
        return "Game";
    if (m_phase == Phase::Card || m_phase == Phase::CardFadeOut)
        return "RoundCard";
    return "RoundClear";
}

void RoundScreen::queue_sound_row(std::uint8_t row) { queue_rom_byte(SOUND_ROWS + 16u * row); }

void RoundScreen::build_art(Phase phase, std::uint16_t timer)
{
    m_phase = phase;
    m_timer = timer;
    // The fade resets at each phase entry; Portrait, Title and the others keep the running fade.
    switch (phase) {
    case Phase::FadeOut:
    case Phase::ClearFadeOut:
    case Phase::CardFadeOut: m_fade = render::Fade::out(0); break;
    case Phase::Portrait:
    case Phase::Card: m_fade = render::Fade::in(0); break;
    default: break;
    }
    game::Game* game = held_game();
    if (phase == Phase::Portrait) {
        if (game) {
            // A portrait that fails to build leaves the clear screen black behind its text; the
            // sound row is queued either way.
            auto portrait = build_portrait(game->rom_bytes(), game->stage().round);
            if (portrait)
                m_portrait = std::make_unique<vdp::Vdp>(std::move(*portrait));
        }
        queue_sound_row(PORTRAIT_SOUND_ROW);
    } else if (phase == Phase::Title && game) {
        // Bonuses are taken once, on entering the title, and the tally then spends these copies.
        Bonuses const bonuses = round_bonuses(*game);
        m_bonuses = bonuses.amounts;
        m_perfect = bonuses.perfect;
    } else if (phase == Phase::Card) {
        build_card();
    }
}

void RoundScreen::build_card()
{
    game::Game* game = held_game();
    if (!game || !m_target)
        return;
    queue_sound_row(CARD_SOUND_ROW);
    rom::RomBytes const rom = game->rom_bytes();
    // build_card_art rejects an index above 6, and a failure there leaves m_card empty, so
    // draw_card falls back to black.
    std::uint32_t const i = m_target->round - 1u;
    m_card_title = block_at_pointer(rom, CARD_TITLES + 4 * std::uint64_t { i });
    m_card_subtitle = block_at_pointer(rom, CARD_SUBTITLES + 4 * std::uint64_t { i });
    auto card = build_card_art(rom, i);
    if (card)
        m_card = std::make_unique<CardArt>(std::move(*card));
}

// The first bonus left gives up at most 1000 points a tick into the score.
void RoundScreen::tally()
{
    game::Game* game = held_game();
    // The tally sound repeats every eighth tick while counting.
    if (m_ticks % 8 == 0)
        queue_rom_byte(TALLY_SOUND);
    auto bonus = std::find_if(m_bonuses.begin(), m_bonuses.end(), [](std::uint32_t b) { return b != 0; });
    if (bonus != m_bonuses.end() && game) {
        // A 2500 bonus drains over three ticks: 1000, 1000, 500, before the next one starts.
        std::uint32_t const amount = std::min(*bonus, TALLY_STEP);
        *bonus -= amount;
        game->add_bonus(amount);
    } else if (bonus != m_bonuses.end()) {
        *bonus = 0;
    }
    // Checked on every call, so an all-zero set ends the tally on its first tick.
    if (std::all_of(m_bonuses.begin(), m_bonuses.end(), [](std::uint32_t b) { return b == 0; })) {
        m_phase = Phase::TallyDone;
        m_timer = TALLY_DONE_TICKS;
    }
}

std::optional<modes::Transition> RoundScreen::update(std::uint16_t, std::uint16_t pressed)
{
    ++m_ticks;
    // m_ticks counts every update across all phases.
    bool const card = m_phase == Phase::Card || m_phase == Phase::CardFadeOut;
    // The card fades at quarter speed.
    if (!card || m_ticks % 4 == 0)
        m_fade = m_fade.advance();
    bool const skip = (pressed & SKIP_BUTTONS) != 0;
    game::Game* game = held_game();
    switch (m_phase) {
    case Phase::FadeOut:
        if (!m_fade.finished())
            break;
        if (!m_target)
            return finish_run();
        // A target in the same round is a substage: it starts at once without the clear screens.
        if (game && m_target->round == game->stage().round)
            return leave(*m_target);
        build_art(Phase::Portrait, PORTRAIT_TICKS);
        break;
    case Phase::Portrait:
        // Waits out the timer: starting at 140 it decrements until it drops below 2, giving 140
        // ticks.
        if (skip || m_timer < 2)
            build_art(Phase::Title, TITLE_TICKS);
        else
            --m_timer;
        break;
    case Phase::Title: {
        // Decrements after reading, so a start of 119 moves on during the 119th tick.
        std::uint16_t const before = m_timer--;
        if (skip || before < 2)
            m_phase = Phase::Tally;
        break;
    }
    case Phase::Tally: tally(); break;
    case Phase::TallyDone:
        if (skip || m_timer < 2)
            build_art(Phase::ClearFadeOut, 0);
        else
            --m_timer;
        break;
    case Phase::ClearFadeOut:
        if (!m_fade.finished())
            break;
        // The new round is started before its card is built.
        if (game)
            game->start_round();
        build_art(Phase::Card, CARD_TICKS);
        break;
    case Phase::Card:
        if (m_card && m_target && game)
            m_card->animate(game->rom_bytes(), CARD_TICKS - m_timer);
        if (skip || m_timer < 2)
            build_art(Phase::CardFadeOut, 0);
        else
            --m_timer;
        break;
    case Phase::CardFadeOut:
        if (!m_fade.finished())
            break;
        // A stage clear moves on to the target; the card before a game hands that same game back.
        if (!m_around_game)
            return m_target ? leave(*m_target) : finish_run();
        if (game) {
            game->start_fade_in();
            game->restart_music();
        }
        return modes::Transition { modes::transition::Replace { std::move(m_held) } };
    }
    return std::nullopt;
}

std::optional<modes::Transition> RoundScreen::leave(stage::StageId target)
{
    game::Game* game = held_game();
    // Without a held game the screen stays where it is.
    if (!game)
        return std::nullopt;
    auto next = game->advance_stage(target);
    // A stage that cannot be loaded stops the run with its message rather than end it as a finished game.
    if (!next) {
        game->fail_run(next.error());
        // The held game, now failed, replaces this screen so it can show the message.
        return modes::Transition { modes::transition::Replace { std::move(m_held) } };
    }
    next->start_fade_in();
    // The new stage's game replaces both this screen and the old held game.
    return modes::Transition { modes::transition::Replace { std::make_unique<game::GameMode>(std::move(*next)) } };
}

// After the last stage: the ending when this build has one, else the game, complete.
std::optional<modes::Transition> RoundScreen::finish_run()
{
    // The ending builder is handed m_held; when it yields no mode, the game is completed and
    // returned if this screen still holds it.
    if (m_scenes && m_scenes->ending)
        if (auto ending = m_scenes->ending(std::move(m_held)))
            return modes::Transition { modes::transition::Replace { std::move(ending) } };
    if (game::Game* game = held_game())
        game->complete_game();
    if (!m_held)
        return std::nullopt;
    return modes::Transition { modes::transition::Replace { std::move(m_held) } };
}

void RoundScreen::draw(render::Frame& frame)
{
    // Uses the const form of game_of, since draw only reads the game.
    game::Game const* game = game::game_of(static_cast<modes::Mode const*>(m_held.get()));
    if (!game) {
        frame.clear({ 0, 0, 0 });
        return;
    }
    if (m_phase == Phase::FadeOut)
        game->draw(frame);
    else if (m_phase == Phase::Card || m_phase == Phase::CardFadeOut)
        draw_card(frame, *game);
    else
        draw_clear(frame, *game);
    // The fade is applied over whichever picture the phase drew.
    frame.fade(m_fade);
}

void RoundScreen::draw_card(render::Frame& frame, game::Game const& game) const
{
    if (m_card)
        m_card->vdp.render(frame, render::Fade::out(0));
    else
        frame.clear({ 0, 0, 0 });
    if (!game.text_art())
        return;
    text::FontSet const& font = *game.text_art();
    if (m_card_title)
        draw_block(frame, font, *m_card_title, m_card_title->characters.size(), 2, TITLE_COLOUR);
    if (m_card_subtitle)
        draw_block(frame, font, *m_card_subtitle, m_card_subtitle->characters.size(), 1, font.colours[1]);
}

void RoundScreen::draw_clear(render::Frame& frame, game::Game const& game) const
{
    frame.clear({ 0, 0, 0 });
    if (m_phase == Phase::Portrait && m_portrait)
        m_portrait->render(frame, render::Fade::out(0));
    if (!game.text_art())
        return;
    text::FontSet const& font = *game.text_art();
    if (m_clear_title)
        draw_block(frame, font, *m_clear_title, m_clear_title->characters.size(), 2, TITLE_COLOUR);
    // The tally is hidden while the portrait shows.
    if (m_phase == Phase::Portrait || !m_clear_tally)
        return;
    std::vector<std::uint8_t> tally = m_clear_tally->characters;
    // Digits overwrite fixed positions in a copy of the block: best score and score take eight,
    // bonuses four in hundreds, 30000 as 0300 at position 138 onward.
    write_digits(tally, 16, game.best_score(), 8);
    write_digits(tally, 64, game.score(), 8);
    for (std::size_t i = 0; i < m_bonuses.size(); ++i)
        write_digits(tally, 138 + 48 * i, m_bonuses[i] / 100, 4);
    text::TextBlock shown = *m_clear_tally;
    shown.characters = std::move(tally);
    // The perfect bonus line is the last two rows, shown only when it was earned.
    std::size_t count = shown.characters.size();
    if (!m_perfect)
        count = std::size_t(shown.height >= 2 ? shown.height - 2 : 0) * shown.width;
    draw_block(frame, font, shown, count, 1, font.colours[1]);
}

void add_round_screens(game::GameScreens& screens, std::shared_ptr<modes::SceneBuilders> const& builders)
{
    // builders stores the round-card function itself, so its lambda keeps only a weak reference
    // and doesn't own its own holder; once it is gone, lock() gives null and finish_run offers no
    // ending.
    std::weak_ptr<modes::SceneBuilders const> const self = builders;
    screens.stage_clear
        = [self](modes::ModePtr held) { return RoundScreen::stage_clear(std::move(held), self.lock()); };
    builders->round_card
        = [self](modes::ModePtr held) { return RoundScreen::around_game(std::move(held), self.lock()); };
}

} // namespace quillon::round_screens
