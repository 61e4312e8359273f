/*
 * Plays the opening as a state machine driven by ticks. Each update either counts down a running
 * timer, whose expiry runs a deferred action (setup_phase once more, the snapshot, or leaving to a
 * scene), or commits the screen, raises music cues and runs the routine chosen by m_phase. The
 * phase routines share m_a to m_e as countdowns, and each routine sets them for the next phase
 * before handing over. A failed cartridge read in a phase ends the intro at the title.
 */
#include "boot_screens/intro.h"

#include "boot_screens/front_rom.h"
#include "front_vdp/loaders.h"
#include "front_vdp/logo.h"
#include "render/fade.h"
#include "render/frame.h"
#include "rom/reader.h"
#include "rom_regions/regions.h"

#include <algorithm>

namespace quillon::boot_screens {

namespace {

constexpr std::uint16_t START = 0x40;

// The phases step by 4, and any other value falls to the fade-out in run_phase.
enum Phase : std::uint16_t {
    SETUP = 0,
    MAIN = 4,
    SETUP_PHASE = 8,
    LOAD_PLANES = 12,
    FINISH_ON_CUE = 16,
    FADE_OUT = 20
};

// Cartridge data of the opening.
constexpr std::uint64_t TITLE_MUSIC = 0x5A56;
constexpr std::uint64_t WHITENING_SOUND = 0x5FD6;
constexpr std::uint64_t SNAPSHOT_SOUND = 0x5FE6;
constexpr std::uint64_t DRIFT_COLOURS = 0xFD5A;  // 32 words: colours 16..47 drift toward them
constexpr std::uint64_t RECOLOUR_LINE = 0xFD3A;  // 16 words: colours 16..31 and 32..47
constexpr std::uint64_t FLIGHT_SPRITES = 0xFFBC; // eight sprite entries
constexpr std::uint64_t SPLIT_TILES = 0x102DC;   // flag-LZ tile block
constexpr std::uint64_t SECOND_BYTE_MAP = 0x4992C;
constexpr std::uint64_t SECOND_WORD_MAP = 0x49E36;
constexpr std::uint64_t SNAPSHOT_MAP = 0x4A218;
constexpr std::uint64_t THIRD_WORD_MAP_A = 0x4A414;
constexpr std::uint64_t THIRD_WORD_MAP_B = 0x4A7F6;
constexpr std::uint64_t PICTURE_BANK = 36; // the table named by the long at $80024
constexpr std::uint64_t MAP_HEADER_SIZE = 10;

// The logo's sprites staged after its six fixed records: all of animate_logo's list.
constexpr unsigned LOGO_SPRITES = 6;
constexpr unsigned LOGO_SPRITES_END = LOGO_SPRITES + std::tuple_size_v<decltype(front_vdp::LogoSprites::sprites)>;
constexpr std::uint16_t SPRITE_PRIORITY = 0x8000;

void zero_vram(vdp::Vram& vram, std::uint32_t from, std::uint32_t to)
{
    std::fill(vram.begin() + from, vram.begin() + to, std::uint8_t { 0 });
}

// The pointer at `index` of the table whose address is the long at $80024.
Result<std::uint64_t> picture_pointer(rom::RomBytes rom, std::uint64_t index)
{
    return front_vdp::read_bank_pointer(rom, PICTURE_BANK, index);
}

} // namespace

Intro::Intro(modes::SceneContext context, IntroPart part, Scenes scenes)
    : BootScreen(std::move(context), std::move(scenes))
    , m_screen(m_context.blink_mask, m_context.screen_ticks)
{
    // The second part starts in MAIN with m_b past 128 and m_c past 16, so main_phase's recolour
    // and slide steps are already behind it. m_second selects the second cue table and the path
    // into the second part's pictures.
    unsigned const p = part == IntroPart::Second ? 1 : 0;
    m_phase = static_cast<std::uint16_t>(4 * p);
    m_b = static_cast<std::uint16_t>(256 * p);
    m_c = static_cast<std::uint16_t>(32 * p);
    m_e = static_cast<std::uint16_t>(p);
    m_second = p == 1;
}

void Intro::sound_signal(std::uint8_t signal)
{
    m_cue = signal;
    // m_cue holds the latest signal and m_max_cue the highest one, so a cue from the tables is
    // raised only when it is above every signal already heard.
    m_max_cue = std::max(m_max_cue, signal);
}

void Intro::start_timer(std::uint32_t ticks, std::uint8_t action, std::optional<std::uint32_t> hold_tick)
{
    m_timer = ticks;
    m_pending_action = action;
    // With a hold tick, the frame counter skips the tick where the remaining count equals it:
    // start_timer(16, ..., 2) advances it on 15 of the 16 ticks.
    m_hold = hold_tick ? 1 : 0;
    if (hold_tick)
        m_hold_tick = *hold_tick;
}

void Intro::move_sprites(unsigned first, unsigned last, int dy, int dx)
{
    // The range is inclusive and clipped to the sprite table. Word 0 takes dy and word 3 takes dx,
    // both wrapping as 16-bit values.
    for (unsigned k = first; k <= last && k < m_screen.sprites.size(); ++k) {
        m_screen.sprites[k][0] = static_cast<std::uint16_t>(m_screen.sprites[k][0] + dy);
        m_screen.sprites[k][3] = static_cast<std::uint16_t>(m_screen.sprites[k][3] + dx);
    }
}

std::optional<modes::Transition> Intro::update(std::uint16_t, std::uint16_t pressed)
{
    std::uint32_t const tick = m_tick_count++;
    // The snapshot overlay lasts a single frame, because the tick after take_snapshot clears it.
    m_snapshot.reset();

    if (m_timer != 0) {
        // Nothing is committed while a timer runs; the held tick does not even count.
        --m_timer;
        if (!(m_hold == 1 && m_hold_tick == m_timer))
            ++m_screen.frame_counter;
        if (m_timer != 0)
            return std::nullopt;
        // The pending action is cleared before it runs, so an action that starts a new timer keeps
        // that timer.
        return run_action(std::exchange(m_pending_action, intro_action::NONE));
    }

    m_screen.commit();
    // first_part_setup asks for the title music. It is queued on the first tick without a timer,
    // after the 11-tick wait, and the context records the byte or its absence.
    if (m_music_request) {
        m_music_request = false;
        m_context.music = queue_rom_sound(rom(), TITLE_MUSIC, m_sounds);
    }
    auto const cues = m_second ? std::span<CueTick const>(SECOND_PART_CUES) : std::span<CueTick const>(FIRST_PART_CUES);
    for (CueTick const& cue : cues)
        if (cue.tick == tick && cue.cue > m_max_cue)
            m_cue = cue.cue;
    // Start jumps to the fade-out from any phase; pressing it during the fade-out changes nothing.
    if ((pressed & START) && m_phase != FADE_OUT)
        m_phase = FADE_OUT;

    // A picture that cannot be built ends the intro in favour of the title.
    if (!run_phase())
        return leave(std::uint8_t(modes::SceneRequest::Title));
    return std::nullopt;
}

Result<void> Intro::run_phase()
{
    switch (m_phase) {
    case SETUP: return first_part_setup();
    case MAIN: return main_phase();
    case SETUP_PHASE: return setup_phase();
    case LOAD_PLANES: return load_planes();
    case FINISH_ON_CUE: finish_on_cue(); return {};
    default: fade_out_branch(); return {};
    }
}

std::optional<modes::Transition> Intro::run_action(std::uint8_t action)
{
    switch (action) {
    case intro_action::NONE: return std::nullopt;
    case intro_action::SETUP_PHASE:
        // The sequence goes on with whatever was written.
        (void)setup_phase();
        return std::nullopt;
    case intro_action::SNAPSHOT: take_snapshot(); return std::nullopt;
    // Any other action is a scene request, as set up by the 2-tick timers to Title and the 1-tick
    // timer to Story.
    default: return leave(action);
    }
}

std::optional<modes::Transition> Intro::leave(std::uint8_t request)
{
    // The next screen is built from these values, just as this constructor builds m_screen from
    // blink_mask and screen_ticks.
    m_context.blink_mask = m_screen.fade_mask;
    m_context.screen_ticks = m_screen.frame_counter;
    m_context.palette = m_screen.palette;
    return leave_to(request);
}

void Intro::fade_out_branch()
{
    m_screen.fade_mask = 0;
    // This runs every tick until the fade-out finishes. After that, the timer keeps it from
    // running again before the intro leaves.
    if (m_screen.fade_out_step())
        return;
    zero_vram(m_screen.vdp.vram, 0xC000, 0x10000);
    start_timer(2, std::uint8_t(modes::SceneRequest::Title));
}

Result<void> Intro::first_part_setup()
{
    auto& s = m_screen;
    s.hscroll_a = s.hscroll_b = s.vscroll_a = s.vscroll_b = 0;
    s.target_palette = TRY(front_vdp::read_palette_set(rom(), 2));
    s.target_palette[0] = 0;
    s.target_palette[47] = 0x0644;
    TRY(front_vdp::place_logo_map(s.vdp, rom()));
    s.hscroll_a = 76;
    s.vscroll_a = -32;
    auto const logo = TRY(front_vdp::animate_logo(rom(), 32, 64));
    // The logo's six fixed records take sprites 0 to 5, and its animated list follows from
    // LOGO_SPRITES.
    std::copy(logo.records.begin(), logo.records.end(), s.sprites.begin());
    std::copy(logo.sprites.begin(), logo.sprites.end(), s.sprites.begin() + LOGO_SPRITES);
    s.fade_mask = 1;
    m_d = 1;
    m_e = 0;
    m_music_request = true;
    m_phase = MAIN;
    // m_a = 1 makes main_phase fade in first, and m_d = 1 makes it wait for cue 4 before the
    // slide. The 11-tick timer delays all of it.
    m_a = 1;
    m_b = 0;
    m_c = 0;
    start_timer(11, intro_action::NONE);
    return {};
}

Result<void> Intro::main_phase()
{
    auto& s = m_screen;
    if (m_a != 0) {
        if (!s.fade_in_step()) {
            s.fade_mask = 0;
            m_a = 0;
        }
        return {};
    }
    // For 129 ticks m_b runs from 0 to 128, and each tick hands the old value to recolour_logo.
    if (m_b <= 128) {
        s.palette_dirty = true;
        std::uint16_t const old_b = m_b++;
        return recolour_logo(old_b);
    }
    ++m_b;
    // The slide waits for the music's fourth cue.
    if (m_d != 0) {
        if (m_cue != 4)
            return {};
        m_cue = 0;
        m_d = 0;
    }
    ++m_c;
    // For 16 ticks plane A's horizontal scroll grows by 16 and the logo sprites' x drops by 16,
    // 256 in all.
    if (m_c <= 16) {
        s.hscroll_a = static_cast<std::int16_t>(s.hscroll_a + 16);
        move_sprites(LOGO_SPRITES, LOGO_SPRITES_END - 1, 0, -16);
        return {};
    }
    // The first part blanks the palette, clears sprite 0's first two words and VRAM from 0xC000 to
    // 0xE000, then moves to the story one tick later. The second part fades out first and then
    // loads its pictures.
    if (!m_second) {
        s.palette.fill(0);
        s.palette_dirty = true;
        s.sprites[0][0] = s.sprites[0][1] = 0;
        zero_vram(s.vdp.vram, 0xC000, 0xE000);
        s.hscroll_a = 0;
        s.vscroll_a = 0;
        start_timer(1, std::uint8_t(modes::SceneRequest::Story));
        return {};
    }
    if (s.fade_out_step())
        return {};
    return load_second_part_pictures();
}

// The logo's colours drift, then it turns red and slides its sprites into place.
Result<void> Intro::recolour_logo(std::uint16_t old_b)
{
    auto& s = m_screen;
    // Ticks 0 to 80 change nothing. Ticks 81 to 112 drift on even values only, and the 32 target
    // colours are read again each time.
    if (old_b <= 80)
        return {};
    if (old_b <= 112) {
        if (old_b % 2 != 0)
            return {};
        std::array<std::uint16_t, 32> drift;
        for (std::size_t i = 0; i < drift.size(); ++i)
            drift[i] = TRY(rom::read_word(rom(), DRIFT_COLOURS + 2 * i));
        s.fade_toward(16, drift, 32);
        return {};
    }
    if (old_b == 113) {
        for (unsigned k = 6; k <= 14; ++k)
            s.sprites[k][2] |= SPRITE_PRIORITY;
        auto const line = TRY(rom::read_words<16>(rom(), RECOLOUR_LINE));
        std::copy(line.begin(), line.end(), s.palette.begin() + 16);
        std::copy(line.begin(), line.end(), s.palette.begin() + 32);
        return {};
    }
    // Even ticks from 114 to 124 (six in all) nudge colour 45 twice and move the logo sprites' x
    // by -4 each time, -24 in all. Ticks 126 to 128 set colour 45 outright.
    if (old_b <= 125) {
        if (old_b % 2 != 0)
            return {};
        std::array<std::uint16_t, 1> const red { 0x000E };
        s.fade_toward(45, red, 1);
        s.fade_toward(45, red, 1);
        move_sprites(LOGO_SPRITES, LOGO_SPRITES_END - 1, 0, -4);
        for (unsigned k = LOGO_SPRITES; k < LOGO_SPRITES_END; ++k)
            s.sprites[k][2] |= SPRITE_PRIORITY;
        s.sprites[14][1] = static_cast<std::uint16_t>((s.sprites[14][1] & 0xFF00) | 15);
        return {};
    }
    s.palette[45] = 0x000E;
    return {};
}

Result<void> Intro::load_second_part_pictures()
{
    auto& s = m_screen;
    auto const r = rom();
    s.hscroll_a = 256;
    s.hscroll_b = -192;
    s.vscroll_a = -64;
    s.vscroll_b = 160;
    // The tile blocks and maps load in this order, from picture-table entries 4, 24, 28 and 12 and
    // the fixed map addresses, and the first failure ends the intro.
    s.target_palette = TRY(front_vdp::read_palette_set(r, 68));
    TRY(front_vdp::load_descriptor_lz_tile_block(s.vdp, r, TRY(picture_pointer(r, 4))));
    TRY(front_vdp::load_flag_lz_byte_map(s.vdp, r, SECOND_BYTE_MAP));
    TRY(front_vdp::load_descriptor_lz_tile_block(s.vdp, r, TRY(picture_pointer(r, 24))));
    TRY(front_vdp::load_flag_lz_tile_block(s.vdp, r, TRY(picture_pointer(r, 28))));
    TRY(front_vdp::load_descriptor_lz_tile_block(s.vdp, r, TRY(picture_pointer(r, 12))));
    TRY(front_vdp::load_flag_lz_word_map(s.vdp, r, SECOND_WORD_MAP));
    // These are the eight flight sprites, four words each and 8 bytes apart.
    for (unsigned i = 0; i < 8; ++i)
        s.sprites[i] = TRY(rom::read_words<4>(r, FLIGHT_SPRITES + 8 * i));
    m_d = 16;
    m_phase = SETUP_PHASE;
    m_a = 12;
    m_b = 32;
    m_c = 24;
    // The 16-tick timer ends by running setup_phase once, and it holds the frame counter on the
    // tick two before the end.
    start_timer(16, intro_action::SETUP_PHASE, 2);
    return {};
}

// Fade in while the planes split, load two tile sets, then the sprites fly off.
Result<void> Intro::setup_phase()
{
    auto& s = m_screen;
    auto const r = rom();
    // m_a counts 12 steps, taken only on even frame counters. Each step moves the two planes'
    // horizontal scrolls one apart, 12 each way in all, while the fade runs on every tick.
    if (m_a != 0) {
        s.fade_in_step();
        if (s.frame_counter % 2 == 0) {
            --m_a;
            s.hscroll_a = static_cast<std::int16_t>(s.hscroll_a - 1);
            s.hscroll_b = static_cast<std::int16_t>(s.hscroll_b + 1);
        }
        return {};
    }
    // After 32 ticks the split tiles load. After 16 more, the picture from entry 20 loads and a
    // 4-tick timer takes the snapshot.
    if (m_b != 0) {
        if (--m_b == 0)
            TRY(front_vdp::load_flag_lz_tile_block(s.vdp, r, SPLIT_TILES));
        return {};
    }
    if (m_d != 0) {
        if (--m_d == 0) {
            TRY(front_vdp::load_descriptor_lz_tile_block(s.vdp, r, TRY(picture_pointer(r, 20))));
            s.hscroll_a = 48;
            s.vscroll_a = 0;
            start_timer(4, intro_action::SNAPSHOT);
        }
        return {};
    }
    // For 24 ticks, the sprite groups 0-3 and 4-7 move by dy 8 and dx 16 while their lead sprite's
    // x is at most 359; past that, only the lead is parked at x 512. vscroll_a grows by 16 on the
    // 12 ticks that leave m_c even, 192 in all.
    if (m_c != 0) {
        --m_c;
        for (unsigned group : { 0u, 4u }) {
            if (s.sprites[group][3] <= 359)
                move_sprites(group, group + 3, 8, 16);
            else
                s.sprites[group][3] = 512;
        }
        if (m_c % 2 == 0)
            s.vscroll_a = static_cast<std::int16_t>(s.vscroll_a + 16);
        return {};
    }
    // This sets the counters load_planes expects and runs its first step on this same tick.
    s.sprites[0][3] = 1;
    s.sprites[4][3] = 1;
    s.fade_mask = 1;
    m_d = 32;
    m_e = 32;
    m_phase = LOAD_PLANES;
    m_a = 48;
    m_b = 34;
    m_c = 24;
    return load_planes();
}

// Plane B scrolls away and fades out, the third picture loads and fades in, a pause, the sound, the whitening.
Result<void> Intro::load_planes()
{
    auto& s = m_screen;
    // For 47 ticks vscroll_b drops by 8, sprites 0 to 7 move by dy 16 and the screen fades out.
    // The 48th tick loads the third picture instead.
    if (m_a != 0) {
        if (--m_a == 0)
            return load_third_picture();
        s.vscroll_b = static_cast<std::int16_t>(s.vscroll_b - 8);
        move_sprites(0, 7, 16, 0);
        s.fade_out_step();
        return {};
    }
    // Next come 34 ticks that fade the new picture in while vscroll_b keeps dropping, then a pause
    // of 32 ticks counted by m_e.
    if (m_b != 0) {
        s.sprites[0][0] = s.sprites[0][1] = 0;
        --m_b;
        s.vscroll_b = static_cast<std::int16_t>(s.vscroll_b - 8);
        s.fade_in_step();
        return {};
    }
    if (m_e != 0) {
        --m_e;
        return {};
    }
    // Next, for 24 ticks, plane A's x is pinned at 88 while vscroll_a drops by 8, and the
    // whitening sound plays on the last of them. After that, 32 ticks whiten all four colour
    // lines.
    if (m_c != 0) {
        if (--m_c == 0)
            queue_rom_sound(rom(), WHITENING_SOUND, m_sounds);
        s.hscroll_a = 88;
        s.vscroll_a = static_cast<std::int16_t>(s.vscroll_a - 8);
        s.fade_mask = 7;
        return {};
    }
    if (m_d != 0) {
        --m_d;
        s.vscroll_a = static_cast<std::int16_t>(s.vscroll_a - 8);
        for (unsigned first : { 0u, 16u, 32u, 48u })
            s.whiten_line(first);
        return {};
    }
    m_phase = FINISH_ON_CUE;
    finish_on_cue();
    return {};
}

Result<void> Intro::load_third_picture()
{
    auto& s = m_screen;
    auto const r = rom();
    // VRAM from 0xE000 to the end is cleared before the third picture loads.
    zero_vram(s.vdp.vram, 0xE000, 0x10000);
    s.target_palette = TRY(front_vdp::read_palette_set(r, 69));
    TRY(front_vdp::load_descriptor_lz_tile_block(s.vdp, r, TRY(picture_pointer(r, 8))));
    TRY(front_vdp::load_flag_lz_word_map(s.vdp, r, THIRD_WORD_MAP_A));
    front_vdp::clear_plane_a_table(s.vdp);
    TRY(front_vdp::load_descriptor_lz_tile_block(s.vdp, r, TRY(picture_pointer(r, 16))));
    TRY(front_vdp::load_flag_lz_word_map(s.vdp, r, THIRD_WORD_MAP_B));
    s.hscroll_a = 256;
    s.vscroll_a = -208;
    s.sprites[0][0] = s.sprites[0][1] = 0;
    // With hold tick 1, the 15-tick timer holds the frame counter on its 14th tick.
    start_timer(15, intro_action::NONE, 1);
    return {};
}

void Intro::finish_on_cue()
{
    // This waits each tick for the music's sixth cue; Start still reaches the fade-out meanwhile.
    if (m_cue != 6)
        return;
    zero_vram(m_screen.vdp.vram, 0xC000, 0x10000);
    m_screen.fade_mask = 3;
    start_timer(2, std::uint8_t(modes::SceneRequest::Title));
}

// The frame after the snapshot shows the old picture and the new map side by side, cut along a diagonal.
void Intro::take_snapshot()
{
    // The snapshot is taken from the Vdp before the new map is written into it. If the header or
    // the map cannot be read, neither the snapshot nor its sound is kept.
    Snapshot snapshot { m_screen.vdp, 0 };
    auto const r = rom();
    auto const header = front_vdp::read_map_header(r, SNAPSHOT_MAP);
    if (!header)
        return;
    if (!front_vdp::write_flag_lz_word_map(m_screen.vdp, r, SNAPSHOT_MAP + MAP_HEADER_SIZE, header->address,
                                           header->base_attribute, header->width, header->height))
        return;
    snapshot.map_width = header->width;
    m_snapshot = std::move(snapshot);
    queue_rom_sound(r, SNAPSHOT_SOUND, m_sounds);
}

void Intro::draw(render::Frame& frame)
{
    m_screen.vdp.render(frame, render::Fade::in(render::FADE_STEPS));
    if (m_snapshot)
        draw_snapshot(frame);
}

void Intro::draw_snapshot(render::Frame& frame) const
{
    render::Frame old(render::WIDTH);
    m_snapshot->vdp.render(old, render::Fade::in(render::FADE_STEPS));
    auto const pixels = old.rgb();
    auto const& vdp = m_screen.vdp;
    // Plane sizes are counted in cells of 8 px, and a zero size would make wrap divide by zero.
    std::int64_t const plane_width = std::int64_t { vdp.plane_width } * 8;
    std::int64_t const plane_height = std::int64_t { vdp.plane_height } * 8;
    if (plane_width == 0 || plane_height == 0)
        return;
    // wrap keeps negative offsets in range: wrap(-8, 512) is 504.
    auto wrap = [](std::int64_t value, std::int64_t size) { return ((value % size) + size) % size; };
    for (std::int64_t y = 0; y < vdp::Vdp::SCREEN_HEIGHT; ++y) {
        std::int64_t const threshold = 9 * y >= 991 ? 9 * y - 991 : 0;
        std::int64_t const row = wrap(y + vdp.vertical_scroll[0], plane_height) / 8;
        std::int64_t const scroll = vdp.line_scroll[static_cast<std::size_t>(y)].plane_a;
        for (std::int64_t x = 0; x < vdp::Vdp::SCREEN_WIDTH; ++x) {
            // The column follows plane A's horizontal scroll for this line, and the row follows
            // the first vertical scroll value. Columns past the snapshot map's width keep the new
            // picture.
            std::int64_t const column = wrap(x - scroll, plane_width) / 8;
            if (column >= std::int64_t { m_snapshot->map_width })
                continue;
            if (row * std::int64_t { m_snapshot->map_width } + column < threshold)
                continue;
            // The rendered copy is packed RGB, three bytes per pixel, in rows render::WIDTH wide.
            std::size_t const at = static_cast<std::size_t>(3 * (y * render::WIDTH + x));
            frame.pixel(static_cast<std::int32_t>(x), static_cast<std::int32_t>(y),
                        render::Color { pixels[at], pixels[at + 1], pixels[at + 2] });
        }
    }
}

} // namespace quillon::boot_screens
