// The ending's data readers and its timeline.

#include "boot_screens/factories.h"
#include "ending/ending.h"
#include "fixture/default_fixture.h"
#include "fixture/ending_data.h"
#include "fixture/variant.h"
#include "input/input.h"
#include "render/frame.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace quillon::ending_cases {
namespace {

using ending::Ending;
using ending::Phase;
namespace data = fixture::ending_data;

// Bit mask for Start; EndingRun::update passes it in both of the ending's button arguments.
constexpr std::uint16_t START = input::button_bit(input::Button::Start);

std::string text_of(std::vector<std::uint8_t> const& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Builds one 20-byte record: the text space-padded from byte 0, and byte 19 the repeat count or
// end marker; the text must fit in 19 bytes.
std::vector<std::uint8_t> credit_record(std::string_view text, std::uint8_t count)
{
    std::vector<std::uint8_t> record(20, ' ');
    std::copy(text.begin(), text.end(), record.begin());
    record[19] = count;
    return record;
}

TEST(EndingData, CreditRecordsRepeatByTheirCountAndEndAtTheMarkers)
{
    struct Case {
        char const* name;
        std::vector<std::vector<std::uint8_t>> records;
        std::vector<std::string> expected;
    };
    // A count byte n gives n + 1 copies of the line; 0xFE ends the list after its own line; a
    // first text byte of 0x80 or 0xFF ends it before that record, so a lone 0xFF record gives no
    // lines.
    std::vector<Case> const cases {
        { "count 2 gives three lines", { credit_record("A", 2), credit_record("B", 0xFE) }, { "A", "A", "A", "B" } },
        { "$FE ends after its line", { credit_record("A", 0xFE), credit_record("B", 0) }, { "A" } },
        { "a first byte of $80 ends", { credit_record("A", 0), credit_record("\x80", 0) }, { "A" } },
        { "an empty list", { credit_record("\xFF", 0) }, {} },
    };
    for (auto const& c : cases) {
        fixture::Variant rom;
        std::uint64_t at = ending::CREDITS;
        for (auto const& record : c.records) {
            rom.write(at, record);
            at += 20;
        }
        auto const lines = ending::read_credit_lines(rom);
        std::vector<std::string> got;
        for (auto const& line : lines) {
            // Each line is the record's 19 text bytes; the count byte is never part of it.
            EXPECT_EQ(line.size(), 19u) << c.name;
            auto text = text_of(line);
            // Only the text before the first space is compared, dropping the padding.
            got.push_back(text.substr(0, text.find(' ')));
        }
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

TEST(EndingData, CreditsStopAtTheEndOfTheImageAndAtTheLineLimit)
{
    fixture::Variant cut;
    // The image ends 30 bytes into the credits: the first 20-byte record is whole and read, while
    // the second would end at byte 40 and is not.
    cut.write(ending::CREDITS, credit_record("A", 0)).cut(ending::CREDITS + 30);
    EXPECT_EQ(ending::read_credit_lines(cut).size(), 1u);

    // A broken count on every record cannot make the roll endless.
    fixture::Variant endless;
    // Forty records each asking for 254 lines would give far more than MAX_CREDIT_LINES; the
    // reader stops at that limit.
    for (std::uint64_t at = ending::CREDITS; at < ending::CREDITS + 20 * 40; at += 20)
        endless.write(at, credit_record("A", 0xFD));
    EXPECT_EQ(ending::read_credit_lines(endless).size(), ending::MAX_CREDIT_LINES);
}

TEST(EndingData, PagesAreTheFixtureTextBlocksWithTrailingSpacesRemoved)
{
    auto const pages = ending::read_pages(fixture::default_fixture());
    // One page per fixture duration; each has exactly three rows of text and an empty lines list.
    ASSERT_EQ(pages.size(), data::PAGE_DURATIONS.size());
    for (std::size_t p = 0; p < pages.size(); ++p) {
        EXPECT_EQ(pages[p].duration, data::PAGE_DURATIONS[p]);
        ASSERT_EQ(pages[p].rows.size(), 3u);
        EXPECT_TRUE(pages[p].lines.empty());
        for (std::size_t r = 0; r < 3; ++r)
            EXPECT_EQ(pages[p].rows[r], data::PAGE_ROWS[3 * p + r]);
    }
    // A record whose text runs past the image keeps only the rows inside it.
    fixture::Variant outside;
    // The first record gets 0x7FFF in its first two words and (ROM_SIZE - pointer) / 0x8000 in its
    // third, so its rows run past the image; a page must still come back, with fewer rows than
    // that quotient plus one.
    outside.word(ending::PAGE_RECORDS, 0x7FFF).word(ending::PAGE_RECORDS + 2, 0x7FFF);
    auto const pointer = rom::read_long(fixture::default_fixture(), ending::PAGE_BASE).value();
    outside.word(ending::PAGE_RECORDS + 4, static_cast<std::uint16_t>((rom::ROM_SIZE - pointer) / 0x8000));
    auto const cut_pages = ending::read_pages(outside);
    ASSERT_FALSE(cut_pages.empty());
    EXPECT_LT(cut_pages[0].rows.size(), std::size_t((rom::ROM_SIZE - pointer) / 0x8000) + 1);
    // No page pointer inside the image: no pages.
    EXPECT_TRUE(ending::read_pages(fixture::Variant().cut(ending::PAGE_BASE + 2)).empty());
}

TEST(EndingData, JapanesePagesSplitAtMarkersAndStopAtTheLimits)
{
    // Ends the image 64 bytes after the given bytes and sets every byte from JP_PAGES on to 0xFF
    // before writing them, so whatever follows reads as 0xFF; each page's time is 500.
    auto pages_of = [](std::vector<std::uint8_t> const& bytes) {
        fixture::Variant rom;
        rom.cut(ending::JP_PAGES + bytes.size() + 64).word(ending::JP_PAGE_TIME, 500);
        std::fill(rom.bytes.begin() + std::ptrdiff_t(ending::JP_PAGES), rom.bytes.end(), 0xFF);
        rom.write(ending::JP_PAGES, bytes);
        return ending::read_jp_pages(rom);
    };
    // A line is n 'A' bytes and a 0 terminator; markers are 0xFE or 0xFF followed by 0.
    auto line = [](std::size_t n) {
        std::vector<std::uint8_t> bytes(n, 'A');
        bytes.push_back(0);
        return bytes;
    };
    auto join = [](std::vector<std::vector<std::uint8_t>> const& parts) {
        std::vector<std::uint8_t> out;
        for (auto const& part : parts)
            out.insert(out.end(), part.begin(), part.end());
        return out;
    };
    std::vector<std::uint8_t> const page_end { 0xFE, 0 }, list_end { 0xFF, 0 };

    // Lines of 3 and 20 characters make page one; the list end closes page two with its single
    // line.
    auto two = pages_of(join({ line(3), line(20), page_end, line(1), list_end }));
    ASSERT_EQ(two.size(), 2u);
    EXPECT_EQ(two[0].lines.size(), 2u);
    EXPECT_EQ(two[1].lines, std::vector<std::string> { "A" });
    EXPECT_EQ(two[1].duration, 500u);

    // A line of 21 characters stops the list; the unfinished page is dropped.
    EXPECT_EQ(pages_of(join({ line(2), page_end, line(2), line(21), list_end })).size(), 1u);
    // A 17th line on a page stops it too.
    std::vector<std::vector<std::uint8_t>> crowded(17, line(1));
    crowded.push_back(list_end);
    // With no earlier page, dropping the crowded one leaves none.
    EXPECT_TRUE(pages_of(join(crowded)).empty());
    // After 16 pages a line stops the list, but a page-end marker is still taken.
    std::vector<std::vector<std::uint8_t>> many;
    for (int p = 0; p < 16; ++p) {
        many.push_back(line(1));
        many.push_back(page_end);
    }
    auto marker_taken = many;
    marker_taken.push_back(list_end);
    // Sixteen marker-closed pages and a list end give 17, so the sixteen-page limit stops lines
    // but not the markers after it.
    EXPECT_EQ(pages_of(join(marker_taken)).size(), 17u);
    many.push_back(line(1));
    many.push_back(list_end);
    // One more line after the sixteenth marker stops the list instead; its unfinished page is
    // dropped, leaving 16.
    EXPECT_EQ(pages_of(join(many)).size(), 16u);
}

// Runs an Ending over a fixture image with the boot screens added to its scene builders; each
// update passes the same buttons in both arguments and gathers the queued sound commands into
// sounds.
struct EndingRun {
    std::shared_ptr<modes::SceneBuilders> builders = std::make_shared<modes::SceneBuilders>();
    std::unique_ptr<Ending> ending;
    std::vector<std::uint8_t> sounds;

    explicit EndingRun(rom::RomImage const& image = fixture::default_fixture())
    {
        boot_screens::add_boot_screens(builders);
        auto context = modes::SceneContext::create(image);
        EXPECT_TRUE(context.has_value());
        ending = std::make_unique<Ending>(std::move(*context), builders);
    }
    std::optional<modes::Transition> update(std::uint16_t pressed = 0)
    {
        auto left = ending->update(pressed, pressed);
        ending->take_sound_commands(sounds);
        return left;
    }
};

std::uint8_t rom_byte(std::uint64_t at) { return fixture::default_fixture()[at]; }

TEST(Ending, TheTimelineRunsPhaseByPhaseToTheStartUpLogo)
{
    EndingRun run;
    EXPECT_EQ(run.ending->name(), "Ending");
    // The opening music is queued at construction, before any update.
    run.ending->take_sound_commands(run.sounds);
    EXPECT_EQ(run.sounds, std::vector<std::uint8_t> { rom_byte(ending::OPENING_MUSIC) });
    run.sounds.clear();
    ASSERT_NE(run.ending->cliff(), nullptr);
    // Credit lines, scroll speed and last page time are all read at construction, before the first
    // update.
    EXPECT_EQ(run.ending->credit_line_count(), data::CREDIT_LINE_COUNT);
    EXPECT_EQ(run.ending->scroll_speed(), 0x3000u);
    EXPECT_EQ(run.ending->last_page_time(), 300u);

    std::map<Phase, int> begins;
    std::map<int, std::vector<std::uint8_t>> sounds_at;
    std::optional<modes::Transition> left;
    Phase phase = Phase::Cliff;
    int tick = 0;
    int roll_fade_done = 0;
    // Runs up to 20000 updates, stopping on the first that returns a transition; tick is the
    // zero-based index of the update just made.
    for (; tick < 20000 && !left; ++tick) {
        // Start is held in every phase until the wait: it must end only that one.
        bool const waiting = run.ending->phase() == Phase::Waiting;
        left = run.update(run.ending->phase() < Phase::Waiting || (waiting && run.ending->ticks() >= 99) ? START : 0);
        // Sounds are filed by the update that queued them; the opening music was taken before the
        // loop, so only later sounds show here.
        if (!run.sounds.empty())
            sounds_at[tick] = std::exchange(run.sounds, {});
        // begins holds the tick of the update after which each phase was first seen; Cliff, the
        // starting value, is never stored.
        if (run.ending->phase() != phase) {
            phase = run.ending->phase();
            begins[phase] = tick;
        }
        if (phase == Phase::Roll && roll_fade_done == 0 && run.ending->fade().finished())
            roll_fade_done = tick;
        // When page 1 first reaches tick 0, page 0 must have lasted exactly its fixture duration.
        if (phase == Phase::Pages && run.ending->page() == 1 && begins.count(Phase::LastPage) == 0
            && run.ending->ticks() == 0) {
            EXPECT_EQ(tick - begins[Phase::Pages], data::PAGE_DURATIONS[0]);
        }
    }
    ASSERT_TRUE(left.has_value());
    auto const* replace = std::get_if<modes::transition::Replace>(&left->kind);
    ASSERT_NE(replace, nullptr);
    EXPECT_EQ(replace->mode->name(), "OrvoLogo");

    EXPECT_EQ(begins[Phase::Pages], 1107); // the 1108th update
    // The last page begins after the first two pages' durations and lasts 300 updates, the
    // last_page_time read above.
    EXPECT_EQ(begins[Phase::LastPage] - begins[Phase::Pages], data::PAGE_DURATIONS[0] + data::PAGE_DURATIONS[1]);
    EXPECT_EQ(begins[Phase::FadeToBlack] - begins[Phase::LastPage], 300);
    // Fade to black takes 14 updates and black holds 120; the roll's fade-in then takes 28, twice
    // the 14.
    EXPECT_EQ(begins[Phase::Black] - begins[Phase::FadeToBlack], 14);
    EXPECT_EQ(begins[Phase::Roll] - begins[Phase::Black], 120);
    EXPECT_EQ(roll_fade_done - begins[Phase::Roll], 28) << "the credits fade in at half speed";
    // The roll counts from 1 on the update the fade ends; the last line shows at 64 × (lines − 1).
    EXPECT_EQ(begins[Phase::RollDone] - roll_fade_done, 64 * int(data::CREDIT_LINE_COUNT - 1) - 1);
    EXPECT_EQ(begins[Phase::Waiting] - begins[Phase::RollDone], 64);
    // The gap of 100 - 64 shows the wait's ticks carry on from RollDone's 64, so Start, held from
    // ticks() 99, ends the wait 36 updates in; Start held in every earlier phase changed nothing.
    EXPECT_EQ(begins[Phase::RunOff] - begins[Phase::Waiting], 100 - 64) << "Start counts from the roll's end";
    EXPECT_EQ(begins[Phase::FadeOut] - begins[Phase::RunOff], 320);
    EXPECT_EQ(begins[Phase::FinalBlack] - begins[Phase::FadeOut], 56);
    // tick was incremented once past the last update, so tick - 1 is that update's index;
    // FinalBlack lasts 60 updates before the hand-over.
    EXPECT_EQ(tick - 1 - begins[Phase::FinalBlack], 60);

    EXPECT_EQ(sounds_at[begins[Phase::Black]], std::vector<std::uint8_t> { rom_byte(ending::CREDITS_MUSIC) });
    EXPECT_EQ(sounds_at[begins[Phase::FadeOut]], std::vector<std::uint8_t> { rom_byte(ending::FINAL_SOUND) });
    // Exactly two sounds follow construction: the credits music as Black begins and the final
    // sound as FadeOut begins.
    EXPECT_EQ(sounds_at.size(), 2u);
    // The runner moves from the update after the run-off begins: x = late / 2 + 112.
    EXPECT_EQ(run.ending->late(), std::uint32_t(tick - 1 - begins[Phase::RunOff]));
}

TEST(Ending, WithoutStartTheWaitEndsAfter3600Ticks)
{
    EndingRun run;
    // Without buttons the wait gives up after 3600 updates, counted from the start of RollDone as
    // in the timeline test.
    while (run.ending->phase() != Phase::RollDone)
        run.update();
    int ticks = 0;
    while (run.ending->phase() != Phase::RunOff) {
        run.update();
        ++ticks;
    }
    EXPECT_EQ(ticks, 3600);
}

TEST(Ending, PagesScrollUnderTheCliffAndTheSceneReplacesIt)
{
    EndingRun run;
    while (run.ending->phase() != Phase::Pages)
        run.update();
    // Each update in Pages adds scroll_speed: 200 × 0x3000 = 0x258000.
    for (int i = 0; i < 200; ++i)
        run.update();
    EXPECT_EQ(run.ending->page_scroll(), 200u * 0x3000u);
    EXPECT_EQ(run.ending->cliff_ticks(), 1108u + 200u) << "the cliff keeps stepping through the pages";

    // One frame with everything, one with only the cliff at full brightness; the lines where they
    // differ show where the page text lands.
    render::Frame frame, cliff_only;
    run.ending->draw(frame);
    run.ending->cliff()->screen().render(cliff_only, render::Fade::in(render::FADE_STEPS));
    auto const with_text = frame.rgb();
    auto const without = cliff_only.rgb();
    std::vector<int> changed_lines;
    // 960 bytes per line, 320 pixels of three bytes each; a line is recorded once, at its first
    // differing byte.
    for (int y = 0; y < 224; ++y)
        for (int x = 0; x < 320 * 3; ++x)
            if (with_text[std::size_t(y) * 960 + std::size_t(x)] != without[std::size_t(y) * 960 + std::size_t(x)]) {
                changed_lines.push_back(y);
                break;
            }
    // Scrolled 37 pixels: row 0 stands at line 187; nothing shows through the cliff band above 160.
    ASSERT_FALSE(changed_lines.empty());
    // 0x258000 >> 16 is 37, and 224 - 37 = 187 is where the text's first row now shows.
    EXPECT_EQ(changed_lines.front(), 187);
    EXPECT_LT(changed_lines.back(), 224);

    while (run.ending->phase() != Phase::Black)
        run.update();
    ASSERT_NE(run.ending->scene(), nullptr);
    std::uint32_t const cliff = run.ending->cliff_ticks();
    run.update();
    EXPECT_EQ(run.ending->cliff_ticks(), cliff) << "the cliff stops once the scene exists";
}

TEST(Ending, BrokenDataLeavesTheTimelineRunning)
{
    // No cliff art, no pages, no credits, no scene: black screens with the same timing.
    fixture::Variant broken;
    // 0x80 as the first credits byte ends the list at once and 0x8000 in PAGE_RECORDS leaves no
    // pages; the two 0xFFFF words leave no cliff, as the checks below show.
    broken.word(0x80028, 0xFFFF).word(0x8002A, 0xFFFF).byte(ending::CREDITS, 0x80).word(ending::PAGE_RECORDS, 0x8000);
    EndingRun run(broken.bytes);
    EXPECT_EQ(run.ending->cliff(), nullptr);
    EXPECT_TRUE(run.ending->pages().empty());
    EXPECT_EQ(run.ending->credit_line_count(), 0u);
    std::optional<modes::Transition> left;
    int tick = 0;
    // Start is pressed only while Waiting; drawing on every 500th update checks a frame can be
    // drawn with cliff, pages and scene all missing, and the run must still hand over within 20000
    // updates.
    while (!left && tick < 20000) {
        left = run.update(run.ending->phase() == Phase::Waiting ? START : 0);
        ++tick;
        render::Frame frame;
        if (tick % 500 == 0)
            run.ending->draw(frame);
    }
    EXPECT_TRUE(left.has_value());
    EXPECT_EQ(run.ending->scene(), nullptr);
}

} // namespace
} // namespace quillon::ending_cases
