/*
 * Runs the ending as one mode. The constructor reads the story pages, credit lines, scroll speed
 * and page time from the ROM, builds the cliff and queues the opening music. Each update moves the
 * fade, steps the cliff while no credits scene exists, advances the phase machine in step_phase
 * and renders the credits scene. draw puts either the scene, or the cliff, page text and cliff
 * band, into the frame under the current fade. Sound bytes wait in m_sounds until the host takes
 * them.
 */
#include "ending/ending.h"

#include "input/input.h"
#include "render/frame.h"
#include "rom/reader.h"
#include "rom_regions/regions.h"
#include "text/front_text.h"

#include <algorithm>

namespace quillon::ending {

namespace {

// Either marker ends a page; the reader then skips the marker and the byte after it.
constexpr std::uint8_t PAGE_END = 0xFE;
constexpr std::uint8_t LIST_END = 0xFF;
// A count byte with this value means one copy and no further records.
constexpr std::uint8_t CREDITS_LAST = 0xFE;
// Any record whose first byte is at or above this value ends the list before it is read.
constexpr std::uint8_t CREDITS_STOP = 0x80;
constexpr std::int32_t PAGE_TOP = 224;
constexpr std::int32_t ROW_SPACING = 24;
constexpr int CLIFF_BAND = 160;
constexpr render::Color WHITE { 255, 255, 255 };

// Gives the fallback when the word cannot be read, such as an address beyond a short ROM.
std::uint32_t word_or(rom::RomBytes rom, std::uint64_t at, std::uint32_t fallback)
{
    auto word = rom::read_word(rom, at);
    return word ? std::uint32_t { *word } : fallback;
}

bool is_jp(rom::RomBytes rom)
{
    // An image whose region cannot be identified counts as not Japanese.
    auto region = rom_regions::identify_region(rom);
    return region && *region == rom_regions::Region::Jp;
}

std::string trim_right(std::string row)
{
    // Rows made only of spaces, tabs or NULs come out empty, and draw_page skips empty rows.
    while (!row.empty() && (row.back() == ' ' || row.back() == '\t' || row.back() == '\0'))
        row.pop_back();
    return row;
}

} // namespace

std::vector<EndingPage> read_pages(rom::RomBytes rom)
{
    std::vector<EndingPage> pages;
    // Without the base pointer no page can be placed, so the result is empty.
    auto const base = rom_regions::read_pointer(rom, PAGE_BASE);
    if (!base)
        return pages;
    // Eight-byte records follow one another until one cannot be read or its first word has the top
    // bit set.
    for (std::uint64_t at = PAGE_RECORDS;; at += 8) {
        auto record = rom::read_words<4>(rom, at);
        if (!record || ((*record)[0] & 0x8000) != 0)
            break;
        auto const [offset, width_minus_one, height_minus_one, duration] = *record;
        // The value is widened before one is added, so a width word of 0xFFFF gives 65536 and not
        // 0.
        std::uint64_t const width = std::uint64_t { width_minus_one } + 1;
        EndingPage page { .duration = duration, .rows = {}, .lines = {} };
        // A height word of 3 gives rows 0..3. A row that runs past the ROM is left out, so the
        // rows after it each move up one slot.
        for (std::uint64_t r = 0; r <= height_minus_one; ++r) {
            std::uint64_t const row_at = *base + offset + r * width;
            if (!rom::has_bytes(rom, row_at, width))
                continue;
            auto const bytes = rom.subspan(row_at, width);
            page.rows.push_back(trim_right(std::string(bytes.begin(), bytes.end())));
        }
        pages.push_back(std::move(page));
    }
    return pages;
}

std::vector<EndingPage> read_jp_pages(rom::RomBytes rom)
{
    // Every Japanese page gets the same duration.
    std::uint32_t const duration = word_or(rom, JP_PAGE_TIME, DEFAULT_JP_PAGE_TIME);
    std::vector<EndingPage> pages;
    EndingPage current { .duration = duration, .rows = {}, .lines = {} };
    std::uint64_t at = JP_PAGES;
    while (at < rom.size()) {
        std::uint8_t const marker = rom[at];
        // Each marker closes the current page, even an empty one.
        if (marker == PAGE_END || marker == LIST_END) {
            pages.push_back(std::exchange(current, EndingPage { .duration = duration, .rows = {}, .lines = {} }));
            at += 2;
            if (marker == LIST_END)
                break;
            continue;
        }
        // Reading stops and drops the open page when a line arrives at the page or line limit, has
        // no NUL before the ROM ends, or is longer than JP_LINE_LIMIT bytes. A stream that runs
        // off the ROM also drops it.
        if (pages.size() >= JP_PAGE_LIMIT || current.lines.size() >= JP_LINES_PER_PAGE)
            break;
        auto const end = std::find(rom.begin() + std::ptrdiff_t(at), rom.end(), std::uint8_t { 0 });
        if (end == rom.end())
            break;
        std::string line(rom.begin() + std::ptrdiff_t(at), end);
        if (line.size() > JP_LINE_LIMIT)
            break;
        current.lines.push_back(std::move(line));
        at = std::uint64_t(end - rom.begin()) + 1;
    }
    return pages;
}

std::vector<std::vector<std::uint8_t>> read_credit_lines(rom::RomBytes rom)
{
    std::vector<std::vector<std::uint8_t>> lines;
    // Each record is 19 text bytes and a count byte. Reading ends at the ROM's end, at a stop
    // byte, on CREDITS_LAST, or at the cap.
    for (std::uint64_t at = CREDITS; rom::has_bytes(rom, at, CREDIT_LINE_BYTES + 1); at += CREDIT_LINE_BYTES + 1) {
        if (rom[at] >= CREDITS_STOP)
            break;
        std::vector<std::uint8_t> line(rom.begin() + std::ptrdiff_t(at),
                                       rom.begin() + std::ptrdiff_t(at + CREDIT_LINE_BYTES));
        std::uint8_t const count = rom[at + CREDIT_LINE_BYTES];
        // A count of 2 gives three copies; CREDITS_LAST gives one copy and ends the list.
        std::size_t const repeats = count == CREDITS_LAST ? 1 : std::size_t { count } + 1;
        for (std::size_t i = 0; i < repeats && lines.size() < MAX_CREDIT_LINES; ++i)
            lines.push_back(line);
        if (count == CREDITS_LAST || lines.size() >= MAX_CREDIT_LINES)
            break;
    }
    return lines;
}

Ending::Ending(modes::SceneContext context, Scenes scenes)
    : m_context(std::move(context))
    , m_scenes(std::move(scenes))
{
    // Without a ROM image this span is empty, so every read falls back to its default or gives
    // nothing.
    rom::RomBytes const image = rom();
    bool const jp = is_jp(image);
    m_pages = jp ? read_jp_pages(image) : read_pages(image);
    m_credit_lines = read_credit_lines(image);
    m_scroll_speed = word_or(image, jp ? JP_SCROLL_SPEED : SCROLL_SPEED, DEFAULT_SCROLL_SPEED);
    // Only the Japanese image reads a last-page time; other images use the fixed 300.
    m_last_page_time = jp ? word_or(image, JP_LAST_PAGE_TIME, DEFAULT_JP_LAST_PAGE_TIME) : LAST_PAGE_TIME;
    // A cliff that fails to load is left out. The cliff phase still runs its ticks, but nothing of
    // the cliff is drawn.
    if (auto cliff = Cliff::create(image))
        m_cliff = std::move(*cliff);
    queue_byte(OPENING_MUSIC);
}

modes::ModePtr Ending::from_game(modes::ModePtr finished, Scenes scenes)
{
    // An ending is made only from a finished mode that holds a running game.
    modes::RunningGame const* game = finished ? finished->game() : nullptr;
    if (!game)
        return nullptr;
    return std::make_unique<Ending>(modes::SceneContext::from_game(*game), std::move(scenes));
}

rom::RomBytes Ending::rom() const { return m_context.rom ? rom::RomBytes(*m_context.rom) : rom::RomBytes {}; }

// Queues the ROM byte at that address as one sound command; an address past the ROM queues
// nothing.
void Ending::queue_byte(std::uint64_t at)
{
    auto const image = rom();
    if (at < image.size())
        m_sounds.push_back(image[at]);
}

void Ending::take_sound_commands(std::vector<std::uint8_t>& out)
{
    // Each queued byte is handed out once, in the order it was queued.
    out.insert(out.end(), m_sounds.begin(), m_sounds.end());
    m_sounds.clear();
}

void Ending::enter(Phase phase)
{
    m_phase = phase;
    // Phase timers count from entry: the first update after enter sees m_ticks equal to 1.
    m_ticks = 0;
}

std::optional<modes::Transition> Ending::update(std::uint16_t /*held*/, std::uint16_t pressed)
{
    ++m_ticks;
    // The fade moves every second tick while the roll fades in, every fourth tick during the last
    // fade-out, and every tick otherwise.
    bool const fade_moves = m_phase == Phase::Roll ? m_ticks % 2 == 0
        : m_phase == Phase::FadeOut                ? m_ticks % 4 == 0
                                                   : true;
    if (fade_moves)
        m_fade = m_fade.advance();
    // This relies on the order of the Phase values. m_late counts every tick from RunOff on, and
    // the runner's x grows at half that rate from RUNNER_START_X.
    if (m_phase >= Phase::RunOff)
        ++m_late;
    // The cliff gets counts 1, 2, 3 and so on until the credits scene exists, so it keeps moving
    // under the pages; create has already stepped count 0.
    if (!m_scene && m_cliff)
        m_cliff->step(++m_cliff_ticks);

    auto transition = step_phase(pressed);
    if (m_scene) {
        // The number of lines shown grows by one every CREDIT_TICKS of roll, capped at the list
        // size: a roll of 130 shows 130 / 64 + 1 = 3 lines.
        auto const lines
            = static_cast<std::uint32_t>(std::min<std::size_t>(m_credit_lines.size(), m_roll / CREDIT_TICKS + 1));
        bool const fade_flag = m_phase >= Phase::RollDone && m_phase <= Phase::FadeOut;
        m_scene->render(lines, m_roll / 4, fade_flag, m_late / 2 + RUNNER_START_X);
    }
    return transition;
}

std::optional<modes::Transition> Ending::step_phase(std::uint16_t pressed)
{
    switch (m_phase) {
    case Phase::Cliff:
        // When a cliff exists, m_cliff_ticks equals m_ticks here, so this phase ends on the tick
        // the cliff reaches CLIFF_TICKS.
        if (m_ticks >= CLIFF_TICKS) {
            enter(Phase::Pages);
            m_page = 0;
            m_page_scroll = 0;
        }
        break;
    case Phase::Pages:
        // The scroll is 16.16 fixed point: the default 0x3000 moves the text 3 pixels every 16
        // ticks.
        m_page_scroll += m_scroll_speed;
        // With no pages, page 0 is out of range and the phase goes straight to LastPage. Each
        // page, including the last, shows for its full duration first.
        if (m_page >= m_pages.size() || m_ticks >= m_pages[m_page].duration) {
            if (m_page + 1 < m_pages.size()) {
                ++m_page;
                m_ticks = 0;
                m_page_scroll = 0;
            } else {
                // The last page stays where it stopped.
                enter(Phase::LastPage);
            }
        }
        break;
    case Phase::LastPage:
        if (m_ticks >= m_last_page_time) {
            enter(Phase::FadeToBlack);
            // The fade starts at 0, and update advances it every tick in this phase.
            m_fade = render::Fade::out(0);
        }
        break;
    case Phase::FadeToBlack:
        if (m_fade.finished()) {
            enter(Phase::Black);
            queue_byte(CREDITS_MUSIC);
            // A failed setup leaves no scene: the timeline still runs, but the credits are never
            // rendered and the cliff keeps stepping.
            if (auto scene = EndingScene::setup(rom(), m_credit_lines))
                m_scene = std::move(*scene);
        }
        break;
    case Phase::Black:
        if (m_ticks >= BLACK_TICKS) {
            enter(Phase::Roll);
            m_fade = render::Fade::in(0);
        }
        break;
    case Phase::Roll:
        // m_roll stays put until the fade-in has finished.
        if (m_fade.finished()) {
            ++m_roll;
            // The roll ends once the last line is shown; with no credit lines, the first roll tick
            // ends it.
            if (m_roll / CREDIT_TICKS + 1 >= m_credit_lines.size())
                enter(Phase::RollDone);
        }
        break;
    case Phase::RollDone:
        // The wait for Start counts on from here.
        if (m_ticks >= ROLL_HOLD_TICKS)
            m_phase = Phase::Waiting;
        break;
    case Phase::Waiting:
        // Moves on when Start is pressed on this tick, or when more than WAIT_LIMIT ticks have
        // passed since RollDone began.
        if ((pressed & input::button_bit(input::Button::Start)) != 0 || m_ticks > WAIT_LIMIT)
            enter(Phase::RunOff);
        break;
    case Phase::RunOff:
        if (m_ticks >= RUN_OFF_TICKS) {
            queue_byte(FINAL_SOUND);
            enter(Phase::FadeOut);
            m_fade = render::Fade::out(0);
        }
        break;
    case Phase::FadeOut:
        if (m_fade.finished())
            enter(Phase::FinalBlack);
        break;
    case Phase::FinalBlack:
        // Without scene builders the ending stays in FinalBlack.
        if (m_ticks >= FINAL_BLACK_TICKS && m_scenes)
            return modes::make_scene(*m_scenes, m_context, static_cast<std::uint8_t>(modes::SceneRequest::StartupLogo));
        break;
    }
    return std::nullopt;
}

void Ending::draw(render::Frame& frame)
{
    // Each draw starts from black, so nothing carries over from the previous frame.
    frame.clear(render::Color {});
    if (m_scene) {
        // The scene is drawn under the ending's own fade, and nothing else is drawn.
        m_scene->screen().render(frame, m_fade);
        return;
    }
    // The cliff is rendered with Fade::in(FADE_STEPS), so m_fade reaches it only through the
    // frame.fade at the end, which fades the whole picture once.
    if (m_cliff)
        m_cliff->screen().render(frame, render::Fade::in(render::FADE_STEPS));
    bool const page_shown = (m_phase == Phase::Pages || m_phase == Phase::LastPage) && m_page < m_pages.size();
    if (page_shown) {
        draw_page(frame, m_pages[m_page]);
        if (m_cliff)
            copy_cliff_band(frame);
    }
    frame.fade(m_fade);
}

void Ending::draw_page(render::Frame& frame, EndingPage const& page) const
{
    // s is the whole-pixel part of the 16.16 scroll. Row r sits at y 224 + 24r - s and is drawn
    // only within 72 pixels above the bottom: at s 30, row 0 is at y 194, row 1 at y 218, and row
    // 2 is still below and skipped.
    std::int32_t const s = static_cast<std::int32_t>(m_page_scroll >> 16);
    text::GlyphStyle const style { .background = std::nullopt, .scale = 1, .color = WHITE };
    for (std::size_t r = 0; r < page.rows.size(); ++r) {
        std::int32_t const rise = ROW_SPACING * std::int32_t(r) - s;
        if (rise < -72 || rise > -1 || page.rows[r].empty())
            continue;
        text::draw_text(frame, m_context.text_art, page.rows[r], 16, PAGE_TOP + rise,
                        std::uint32_t(page.rows[r].size()), style);
    }
    for (std::size_t r = 0; r < page.lines.size(); ++r) {
        std::int32_t const rise = ROW_SPACING * std::int32_t(r) - s;
        // The 16-pixel-high lines get an 80-pixel window.
        if (rise >= -80 && rise <= -1)
            draw_jp_line(frame, page.lines[r], PAGE_TOP + rise);
    }
}

void Ending::draw_jp_line(render::Frame& frame, std::string const& line, std::int32_t y) const
{
    auto const image = rom();
    for (std::size_t n = 0; n < line.size(); ++n) {
        // Each byte of the line picks a 32-byte glyph, stored as one 16-bit word per pixel row
        // with bit 15 leftmost. Glyphs are placed 16 pixels apart, starting at x 40.
        std::uint64_t const glyph = JP_GLYPHS + 32 * std::uint64_t { std::uint8_t(line[n]) };
        for (std::int32_t row = 0; row < 16; ++row) {
            auto bits = rom::read_word(image, glyph + 2 * std::uint64_t(row));
            std::int32_t const py = y + row;
            // Rows the ROM cannot supply, and rows that fall off the top or bottom of the screen,
            // are skipped.
            if (!bits || py < 0 || py >= vdp::Vdp::SCREEN_HEIGHT)
                continue;
            for (std::int32_t column = 0; column < 16; ++column)
                if ((*bits & (0x8000u >> column)) != 0)
                    frame.pixel(40 + 16 * std::int32_t(n) + column, py, WHITE);
        }
    }
}

// The cliff drawn over the top of the frame, so page text shows only below it.
void Ending::copy_cliff_band(render::Frame& frame) const
{
    // The main frame already holds page text over the cliff, so a fresh render gives clean cliff
    // pixels to copy over rows 0..159.
    render::Frame band;
    m_cliff->screen().render(band, render::Fade::in(render::FADE_STEPS));
    auto const rgb = band.rgb();
    // The RGB buffer packs three bytes per pixel, so one row is three times the frame's width.
    std::size_t const stride = 3 * std::size_t { band.width() };
    for (int y = 0; y < CLIFF_BAND; ++y)
        for (int x = 0; x < vdp::Vdp::SCREEN_WIDTH; ++x) {
            std::size_t const i = std::size_t(y) * stride + 3 * std::size_t(x);
            frame.pixel(x, y, render::Color { rgb[i], rgb[i + 1], rgb[i + 2] });
        }
}

void add_ending(std::shared_ptr<modes::SceneBuilders> const& builders)
{
    // The entry is stored in the builders it points back to. A weak pointer keeps the lambda from
    // holding them alive; if a later lock fails, the ending gets no scenes and stays in
    // FinalBlack.
    std::weak_ptr<modes::SceneBuilders const> const self = builders;
    builders->ending = [self](modes::ModePtr finished) { return Ending::from_game(std::move(finished), self.lock()); };
}

} // namespace quillon::ending
