/*
 * Runs the program's entry through run_main with argument lists and checks the exact error text,
 * standard output and exit code it ends with, and calls parse_command_line directly to check the
 * Options it fills. A table of failing runs feeds one parameterized suite, with each row named by
 * case_name and printed by PrintTo. The rows are grouped in the order the entry applies its rules,
 * so a row's expected message shows which check fires first when several could. Separate tests
 * cover a successful headless play run, the asset reports of play and boot, the usage text, every
 * option's parsed value, the limits of each numeric width and the round trip of asset view names.
 */
#include "command_line/options.h"
#include "../entry/run_main.h"
#include "support/system.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace quillon::command_line {
namespace {

using entry::testing::run_main;

// Where a run without the desktop's window loop and benchmark ends: past every rule the entry checks.
constexpr char BENCHMARK_MISSING[] = "error: no rendering benchmark was handed to the entry\n";
// A row that expects either message shows that no earlier rule rejected its arguments: the run got
// as far as needing the window loop or the benchmark, which run_main does not hand to the entry.
constexpr char WINDOW_MISSING[] = "error: no window loop was handed to the entry; run with --headless\n";

// One failing run. The name becomes part of the generated test name through case_name and is what
// PrintTo prints. The err text must equal the whole error stream, trailing newline included.
struct Case {
    char const* name;
    std::vector<std::string> arguments;
    std::string err;
};

// Every row fails; the expected text is the whole error stream, and the standard output stays empty.
std::vector<Case> const FAILURES = {
    // Words that are not options.
    { "an unknown word", { "--bogus" }, "error: unknown argument: --bogus\n" },
    { "no equals-sign form", { "--frames=3" }, "error: unknown argument: --frames=3\n" },
    { "no short forms but -h", { "-d" }, "error: unknown argument: -d\n" },
    { "an empty argument", { "" }, "error: unknown argument: \n" },
    { "a bad option before --help", { "--bogus", "--help" }, "error: unknown argument: --bogus\n" },
    { "a bad value before --help", { "--frames", "0", "-h" }, "error: --frames must be greater than zero\n" },
    { "an argument that is not text", { "--demo", "\xff" }, "error: argument 2 is not valid UTF-8 text\n" },
    { "a value that is not text", { "--rom", "rom\xc3\x28.bin" }, "error: argument 2 is not valid UTF-8 text\n" },
    { "an overlong encoding is not text", { "\xc0\xaf" }, "error: argument 1 is not valid UTF-8 text\n" },
    { "a surrogate is not text", { "\xed\xa0\x80" }, "error: argument 1 is not valid UTF-8 text\n" },

    // Missing values.
    { "--frames without a value", { "--frames" }, "error: --frames needs a positive tick count\n" },
    { "--round without a value", { "--round" }, "error: --round needs 1..7\n" },
    { "--substage without a value", { "--substage" }, "error: --substage needs 1..3\n" },
    { "--part without a value", { "--part" }, "error: --part needs a part index (0-based)\n" },
    { "--page without a value", { "--page" }, "error: --page needs a number (1-based)\n" },
    { "--palette without a value", { "--palette" }, "error: --palette needs 0..3\n" },
    { "--camera without a value", { "--camera" }, "error: --camera needs X,Y\n" },
    { "--view without a value", { "--view" }, "error: --view needs a name\n" },
    { "--sound-cue without a value", { "--sound-cue" }, "error: --sound-cue needs a hex command\n" },
    { "--stem without a value", { "--stem" }, "error: --stem needs mix|fm|psg\n" },
    { "--rom without a value", { "--rom" }, "error: --rom needs a path\n" },
    { "--capture without a value", { "--capture" }, "error: --capture needs a PPM path\n" },
    { "--dump-frames without a value", { "--dump-frames" }, "error: --dump-frames needs a directory\n" },
    { "--wav without a value", { "--wav" }, "error: --wav needs a file\n" },
    { "--trace without a value", { "--trace" }, "error: --trace needs a file\n" },
    { "--input-script without a value", { "--input-script" }, "error: --input-script needs a file\n" },
    { "--asset-report without a value", { "--asset-report" }, "error: --asset-report needs a path\n" },
    { "--disable-effect without a value",
      { "--disable-effect" },
      "error: --disable-effect needs palette|parallax|priority|vegetation\n" },
    { "--render-benchmark without a value",
      { "--render-benchmark" },
      "error: --render-benchmark needs an output directory\n" },

    // Bad values.
    { "a frame count of 0", { "--frames", "0" }, "error: --frames must be greater than zero\n" },
    { "a frame count of +0", { "--frames", "+0" }, "error: --frames must be greater than zero\n" },
    { "a negative frame count", { "--frames", "-3" }, "error: --frames needs a positive tick count\n" },
    { "a lone plus", { "--frames", "+" }, "error: --frames needs a positive tick count\n" },
    { "two plus signs", { "--frames", "++1" }, "error: --frames needs a positive tick count\n" },
    { "trailing text", { "--frames", "12x" }, "error: --frames needs a positive tick count\n" },
    { "inner space", { "--frames", "1 2" }, "error: --frames needs a positive tick count\n" },
    { "a frame count past 64 bits",
      { "--frames", "18446744073709551616" },
      "error: --frames needs a positive tick count\n" },
    { "a round past 8 bits", { "--round", "256" }, "error: invalid round\n" },
    { "a negative round", { "--round", "-1" }, "error: invalid round\n" },
    { "a substage that is a word", { "--substage", "two" }, "error: invalid substage\n" },
    { "a fractional part", { "--part", "1.5" }, "error: invalid part\n" },
    { "an empty page", { "--page", "" }, "error: invalid page\n" },
    { "a palette of minus zero", { "--palette", "-0" }, "error: invalid palette\n" },
    { "a camera without a comma", { "--camera", "10" }, "error: --camera needs X,Y\n" },
    { "a camera with nothing after the comma", { "--camera", "10," }, "error: invalid camera Y\n" },
    { "a camera with nothing before the comma", { "--camera", ",5" }, "error: invalid camera X\n" },
    { "a camera X past 32 bits", { "--camera", "2147483648,0" }, "error: invalid camera X\n" },
    { "a camera Y below 32 bits", { "--camera", "0,-2147483649" }, "error: invalid camera Y\n" },
    { "a camera split at the first comma", { "--camera", "1,2,3" }, "error: invalid camera Y\n" },
    { "a camera with two signs", { "--camera", "+-1,0" }, "error: invalid camera X\n" },
    { "an unknown view", { "--view", "sky" }, "error: unknown asset view: sky\n" },
    { "views are lower case", { "--view", "Scene" }, "error: unknown asset view: Scene\n" },
    { "an upper-case hex prefix", { "--sound-cue", "0XA0" }, "error: --sound-cue needs a hex command such as b0\n" },
    { "a cue past 8 bits", { "--sound-cue", "100" }, "error: --sound-cue needs a hex command such as b0\n" },
    { "a cue of dollars alone", { "--sound-cue", "$$" }, "error: --sound-cue needs a hex command such as b0\n" },
    { "a negative cue", { "--sound-cue", "-a0" }, "error: --sound-cue needs a hex command such as b0\n" },
    { "an unknown stem", { "--stem", "FM" }, "error: --stem needs mix|fm|psg\n" },

    // 1. The benchmark.
    { "a headless benchmark",
      { "--render-benchmark", "out", "--headless" },
      "error: Rendering benchmarks require a desktop display; omit --headless\n" },
    { "the benchmark ignores the mode rules",
      { "--render-benchmark", "out", "--play", "--demo", "--round", "3" },
      BENCHMARK_MISSING },

    // 2 and 3. The mode.
    // Boot builds its scene and then needs the window; play stops earlier, at its missing game.
    { "no arguments boot the whole game", {}, WINDOW_MISSING },
    { "a part of 0 counts as no part", { "--part", "0" }, WINDOW_MISSING },
    { "--scripted alone plays", { "--scripted" }, WINDOW_MISSING },
    { "a round alone plays", { "--round", "2" }, WINDOW_MISSING },
    { "a substage alone plays", { "--substage", "2" }, WINDOW_MISSING },
    { "a part alone plays", { "--part", "3" }, "error: 1-1 part 3: substage has 3 parts\n" },
    { "an input script alone plays",
      { "--input-script", "tape.txt" },
      "error: --input-script and --trace require --headless --play\n" },
    { "two modes", { "--demo", "--play" }, "error: --assets, --play, --boot, --sound and --demo are separate modes\n" },
    { "two other modes",
      { "--assets", "--sound", "--headless" },
      "error: --assets, --play, --boot, --sound and --demo are separate modes\n" },
    { "--boot with a part of 0", { "--boot", "--part", "0" }, WINDOW_MISSING },
    { "--boot with a part of 1",
      { "--boot", "--part", "1" },
      "error: --boot starts at the ORVO logo; use --play with --round/--substage/--part\n" },
    { "--boot with a round",
      { "--boot", "--round", "1" },
      "error: --boot starts at the ORVO logo; use --play with --round/--substage/--part\n" },

    // 4. --rom.
    { "--demo with --rom", { "--demo", "--rom", "game.bin" }, "error: --rom requires --assets, --play or --sound\n" },
    { "--rom takes the next word whatever it is",
      { "--demo", "--rom", "--help" },
      "error: --rom requires --assets, --play or --sound\n" },
    { "--rom naming a file called --play",
      { "--rom", "--play" },
      "error: --play: No such file or directory\nSupply a supported US or EU ROM with --rom FILE or QUILLON_ROM.\n" },

    // 5. The cartridge, read only by the modes that need it.
    { "a missing cartridge in play",
      { "--headless", "--play", "--rom", "/nonexistent/game.bin" },
      "error: /nonexistent/game.bin: No such file or directory\n"
      "Supply a supported US or EU ROM with --rom FILE or QUILLON_ROM.\n" },
    { "the cartridge is read before the effects are checked",
      { "--assets", "--rom", "/nonexistent/game.bin", "--disable-effect", "sky" },
      "error: /nonexistent/game.bin: No such file or directory\n"
      "Supply a supported US or EU ROM with --rom FILE or QUILLON_ROM.\n" },
    { "the fixture cartridge passes and the effect does not",
      { "--sound", "--disable-effect", "sky" },
      "error: unknown effect\n" },

    // 6. Isolated cues.
    { "a cue without the rest",
      { "--sound-cue", "a0" },
      "error: --sound-cue/--stem require --headless --sound --sound-cue HEX --wav FILE\n" },
    { "a cue without --wav",
      { "--headless", "--sound", "--sound-cue", "a0" },
      "error: --sound-cue/--stem require --headless --sound --sound-cue HEX --wav FILE\n" },
    { "a stem of fm without a cue",
      { "--headless", "--sound", "--stem", "fm", "--wav", "out.wav" },
      "error: --sound-cue/--stem require --headless --sound --sound-cue HEX --wav FILE\n" },
    { "a cue of $ff is not music",
      { "--headless", "--sound", "--sound-cue", "$ff", "--wav", "o.wav" },
      "error: $ff is not a music or SFX command\n" },
    { "a cue of 2^32 ticks",
      { "--headless", "--sound", "--sound-cue", "a0", "--wav", "o.wav", "--frames", "4294967296" },
      "error: --frames too large\n" },
    { "a cue of 2^32 - 1 ticks",
      { "--headless", "--sound", "--sound-cue", "a0", "--wav", "o.wav", "--frames", "4294967295" },
      "error: WAV exceeds RIFF size limit\n" },

    // 7 to 12. Options that need another mode.
    { "a page without --assets", { "--demo", "--page", "1" }, "error: asset options require --assets\n" },
    { "a view without --assets", { "--play", "--view", "scene" }, "error: asset options require --assets\n" },
    { "a palette without --assets", { "--sound", "--palette", "0" }, "error: asset options require --assets\n" },
    { "a camera without --assets", { "--demo", "--camera", "0,0" }, "error: asset options require --assets\n" },
    { "viewer options with --assets",
      { "--assets", "--view", "palettes", "--page", "2", "--camera", "-2147483648,+7" },
      "error: page must be 1..1 for this view\n" },
    { "an asset report with the demo",
      { "--demo", "--asset-report", "report.txt" },
      "error: --asset-report requires --assets, --play or --sound\n" },
    { "an asset report into a missing folder",
      { "--headless", "--play", "--asset-report", "no-such-folder/report.txt" },
      "error: no-such-folder/report.txt: No such file or directory\n" },
    { "a boot report into a missing folder",
      { "--boot", "--asset-report", "no-such-folder/report.txt" },
      "error: no-such-folder/report.txt: No such file or directory\n" },
    { "--scripted with --assets",
      { "--assets", "--scripted" },
      "error: --scripted applies only to the engine demo or gameplay\n" },
    { "--scripted is checked before the effects",
      { "--assets", "--scripted", "--disable-effect", "sky" },
      "error: --scripted applies only to the engine demo or gameplay\n" },
    { "an unknown effect", { "--demo", "--disable-effect", "sky" }, "error: unknown effect\n" },
    { "an unknown effect after good ones",
      { "--play", "--disable-effect", "palette", "--disable-effect", "Parallax" },
      "error: unknown effect\n" },
    { "the sound demo takes no round",
      { "--sound", "--round", "1" },
      "error: --part, --round and --substage require --assets or --play\n" },
    { "the sound demo takes a part of 0", { "--sound", "--part", "0" }, WINDOW_MISSING },
    { "the demo takes no substage",
      { "--demo", "--substage", "2" },
      "error: --part, --round and --substage require --assets or --play\n" },
    { "part 256", { "--play", "--part", "256" }, "error: invalid part\n" },
    { "the largest part", { "--assets", "--part", "18446744073709551615" }, "error: invalid part\n" },
    { "part 255", { "--play", "--part", "255" }, "error: 1-1 part 255: substage has 3 parts\n" },
    { "round 9 is left to the stage loader", { "--play", "--round", "9" }, "error: round index 8 outside 7 rounds\n" },
    { "round 0 is left to the stage loader",
      { "--assets", "--round", "0", "--substage", "+9" },
      "error: round index -1 outside 7 rounds\n" },

    // 14 to 19. Outputs and the run.
    { "frame dumps in a window",
      { "--demo", "--dump-frames", "frames" },
      "error: --dump-frames requires --headless\n" },
    { "frame dumps are checked before --wav",
      { "--demo", "--dump-frames", "frames", "--wav", "out.wav" },
      "error: --dump-frames requires --headless\n" },
    { "a WAV of the demo",
      { "--headless", "--demo", "--wav", "out.wav" },
      "error: --wav requires --headless with --sound or --play\n" },
    { "a trace of the demo",
      { "--headless", "--demo", "--trace", "trace.csv" },
      "error: --input-script and --trace require --headless --play\n" },
    { "an input script with the demo",
      { "--headless", "--demo", "--input-script", "tape.txt" },
      "error: --input-script and --trace require --headless --play\n" },
    { "the demo in a window without a desktop", { "--demo" }, WINDOW_MISSING },
};

// gtest finds this overload by argument-dependent lookup in Case's namespace and uses it when a
// row fails, so the report names the row instead of dumping the struct's bytes.
void PrintTo(Case const& row, std::ostream* out) { *out << row.name; }

// Holds no state of its own; each instance runs the one row of FAILURES that GetParam returns.
class Failure : public ::testing::TestWithParam<Case> { };

TEST_P(Failure, EndsWithItsMessageAndExitCode1)
{
    auto const& row = GetParam();
    // run_main gives back the captured error stream, output stream and exit code of one run.
    auto const outcome = run_main(row.arguments);
    // The error must match the row's text exactly, so a change to any message's wording or
    // punctuation shows up here.
    EXPECT_EQ(outcome.err, row.err);
    // A failing run writes nothing to standard output; only the error stream carries its message.
    EXPECT_EQ(outcome.out, "");
    // Every row must end with exit code 1, whichever rule fired.
    EXPECT_EQ(outcome.code, 1);
}

// Builds a name gtest accepts. The row index in front keeps names unique even if two descriptions
// reduce to the same text. Every character that is not a letter or digit becomes an underscore, so
// row 3, "an empty argument", becomes "3_an_empty_argument".
std::string case_name(::testing::TestParamInfo<Case> const& info)
{
    std::string name = std::to_string(info.index) + "_";
    for (char const* c = info.param.name; *c; ++c)
        name += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
    return name;
}

// Generates one test per row of FAILURES, with names such as
// CommandLine/Failure.EndsWithItsMessageAndExitCode1/3_an_empty_argument.
INSTANTIATE_TEST_SUITE_P(CommandLine, Failure, ::testing::ValuesIn(FAILURES), case_name);

// Without a mode the program plays; a stem of mix is the default and changes nothing.
TEST(CommandLine, HeadlessAlonePlaysTheFirstStage)
{
    // Both argument lists must pass the same checks, so a request for the mix stem leaves a
    // headless play run's summary line unchanged.
    for (auto const& arguments :
         { std::vector<std::string> { "--headless" }, std::vector<std::string> { "--headless", "--stem", "mix" } }) {
        auto const outcome = run_main(arguments);
        // The error stream is streamed on failure, so a broken run shows its message.
        EXPECT_EQ(outcome.code, 0) << outcome.err;
        // The line starts at round 1-1, part 0, with 600 ticks, which matches the usage text's
        // headless default of 600 scripted ticks for play. Only the prefix is compared, so the
        // frame value is free.
        EXPECT_TRUE(outcome.out.starts_with("Game: round=1-1 part=0 ticks=600 frame=")) << outcome.out;
        // Only the start and end of the line are pinned, leaving the fields between them free to
        // change.
        EXPECT_TRUE(outcome.out.ends_with(" mode=Game\n")) << outcome.out;
    }
}

// Play's report is the loaded part's ROM report and then the sound data's; boot loads 1-1 part 0 only for it.
TEST(CommandLine, AssetReportOfPlayAndBoot)
{
    // The directory must exist before the runs, because a FAILURES row shows that --asset-report
    // into a missing folder ends with an error.
    auto const dir = quillon::test::temp_path("quillon-report");
    std::filesystem::create_directories(dir);
    // Runs one command for a single tick with its report written into dir and returns the whole
    // file as text. Arguments are taken by value, so the options appended here do not touch the
    // caller's list.
    auto report = [&](std::vector<std::string> arguments, std::string const& name) {
        auto const path = (dir / name).string();
        arguments.insert(arguments.end(), { "--frames", "1", "--asset-report", path });
        auto const outcome = run_main(arguments);
        EXPECT_EQ(outcome.code, 0) << outcome.err;
        // Binary mode reads the bytes unchanged, so the later comparison of boot's report with
        // play's is exact.
        std::ifstream in(path, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        return text.str();
    };
    auto const play = report({ "--headless", "--play" }, "play.txt");
    EXPECT_TRUE(play.starts_with("Native ROM view - round 1-1 part 0\n")) << play.substr(0, 200);
    // These three anchors, together with the player line, fix the order of the report's sections.
    auto const spawns = play.find("Combat: 3 original spawn records; recovered enemy sequences\n");
    auto const objects = play.find("Stage objects ($27178): ");
    auto const sound = play.find("SFX $d8: ");
    // Each anchor is asserted first, because the ordering checks below would compare meaningless
    // npos positions if one were missing.
    ASSERT_NE(spawns, std::string::npos);
    ASSERT_NE(objects, std::string::npos);
    ASSERT_NE(sound, std::string::npos);
    // If "Player: " were absent, find would return npos, the largest size_t, and this comparison
    // would fail rather than pass silently.
    EXPECT_LT(play.find("Player: "), spawns);
    EXPECT_LT(spawns, objects);
    EXPECT_LT(objects, sound);
    // The registry's handler names label the spawn records.
    EXPECT_NE(play.find(" type=$14 handler=$1490c Enemy14_Ninja"), std::string::npos);

    // Comparing against play's whole text rather than a prefix shows that boot's report adds
    // nothing and leaves nothing out.
    EXPECT_EQ(report({ "--headless", "--boot" }, "boot.txt"), play);
    // Round, substage and part move the heading to the chosen part, here round 2-3 part 1.
    EXPECT_TRUE(report({ "--headless", "--play", "--round", "2", "--substage", "3", "--part", "1" }, "boss.txt")
                    .starts_with("Native ROM view - round 2-3 part 1\n"));
    std::filesystem::remove_all(dir);
}

TEST(CommandLine, HelpPrintsTheUsageAndStopsReading)
{
    // Each list has --help or -h somewhere: alone, before an unknown word, or after valid options
    // and before a bad value. Every list must print only USAGE and exit with 0, so reading stops
    // at the help flag. FAILURES rows show that an error met before the flag still wins.
    for (auto const& arguments : std::vector<std::vector<std::string>> {
             { "--help" }, { "-h" }, { "-h", "--bogus" }, { "--demo", "--headless", "--help", "--frames", "0" } }) {
        auto const outcome = run_main(arguments);
        // The first argument labels a failing list in the test output.
        EXPECT_EQ(outcome.out, USAGE) << arguments.front();
        EXPECT_EQ(outcome.err, "");
        EXPECT_EQ(outcome.code, 0);
    }
    // Pins the usage text at 22 newline-terminated lines, so adding or dropping a line of usage
    // must update this count.
    EXPECT_EQ(std::count(USAGE.begin(), USAGE.end(), '\n'), 22);
    EXPECT_TRUE(USAGE.starts_with("Quillon: native Ombrel III port, engine demo and ROM asset viewer\n"));
    EXPECT_TRUE(USAGE.ends_with("Headless defaults: demo/play = 600 scripted ticks; --input-script = the tape's "
                                "length; viewer = 1 tick.\n"));
}

TEST(CommandLine, ParsesEveryValueIntoOptions)
{
    // Every option is set at once, including combinations the entry rejects, such as --scripted
    // with --assets and the unknown effect sky. parse_command_line only fills Options; those
    // cross-option rules are checked later, when the entry runs.
    std::vector<std::string> const arguments = { "--headless",
                                                 "--frames",
                                                 "+12",
                                                 "--scripted",
                                                 "--mute",
                                                 "--widescreen",
                                                 "--devtools",
                                                 "--assets",
                                                 "--rom",
                                                 "a.bin",
                                                 "--rom",
                                                 "b.bin",
                                                 "--capture",
                                                 "c.ppm",
                                                 "--dump-frames",
                                                 "d",
                                                 "--wav",
                                                 "w.wav",
                                                 "--trace",
                                                 "t.csv",
                                                 "--input-script",
                                                 "i.txt",
                                                 "--asset-report",
                                                 "r.txt",
                                                 "--round",
                                                 "7",
                                                 "--substage",
                                                 "3",
                                                 "--part",
                                                 "31",
                                                 "--view",
                                                 "metatiles",
                                                 "--page",
                                                 "2",
                                                 "--palette",
                                                 "3",
                                                 "--camera",
                                                 "-5,+6",
                                                 "--sound-cue",
                                                 "$$0x0xB0",
                                                 "--stem",
                                                 "fm",
                                                 "--disable-effect",
                                                 "palette",
                                                 "--disable-effect",
                                                 "sky",
                                                 "--render-benchmark",
                                                 "bench" };
    // The result holds the options and the show_usage flag on success; error() carries the message
    // when parsing fails.
    auto const parsed = parse_command_line(arguments);
    ASSERT_TRUE(parsed) << parsed.error();
    Options const& options = parsed->options;
    EXPECT_FALSE(parsed->show_usage);
    EXPECT_TRUE(options.headless && options.scripted && options.mute && options.widescreen && options.devtools);
    EXPECT_TRUE(options.assets);
    // Only --assets was given, so every other mode flag stays false.
    EXPECT_FALSE(options.play || options.boot || options.sound || options.demo);
    // A single leading plus is accepted, so "+12" gives 12, while FAILURES rows reject "++1" and a
    // lone "+".
    EXPECT_EQ(options.frames, 12u);
    EXPECT_EQ(options.rom, "b.bin"); // a repeated value keeps the last
    EXPECT_EQ(options.capture, "c.ppm");
    EXPECT_EQ(options.dump_frames, "d");
    EXPECT_EQ(options.wav, "w.wav");
    EXPECT_EQ(options.trace, "t.csv");
    EXPECT_EQ(options.input_script, "i.txt");
    EXPECT_EQ(options.asset_report, "r.txt");
    EXPECT_EQ(options.render_benchmark, "bench");
    // Round, substage and part are stored as given. Range checks against the stage data happen
    // later, as the round 9 and round 0 rows in FAILURES show.
    EXPECT_EQ(options.round, 7);
    EXPECT_EQ(options.substage, 3);
    EXPECT_EQ(options.part, 31u);
    // The lower-case word "metatiles" selects the matching AssetView value.
    EXPECT_EQ(options.view, viewer::AssetView::Metatiles);
    EXPECT_EQ(options.page, 2u);
    EXPECT_EQ(options.palette, 3u);
    // The camera's "-5,+6" splits at the first comma, and each side takes its own sign.
    EXPECT_EQ(options.camera, (Camera { -5, 6 }));
    // "$$0x0xB0" gives 0xB0, so repeated $ and 0x prefixes and upper-case hex digits after them
    // are accepted. FAILURES rows reject a bare "$$" and the upper-case prefix "0X".
    EXPECT_EQ(options.sound_cue, 0xB0);
    EXPECT_EQ(options.stem, Stem::Fm);
    // Disabled effects are kept in the order given and stored as written, the unknown name sky
    // included.
    EXPECT_EQ(options.disabled_effects, (std::vector<std::string> { "palette", "sky" }));
}

TEST(CommandLine, ValuesAtTheLimitsOfTheirWidths)
{
    // Each value sits at its type's edge: frames at UINT64_MAX, round at 255, the camera at
    // INT32_MIN and INT32_MAX, and the cue at 0xFF. FAILURES rows show that one step past each is
    // rejected. The part "00" shows that leading zeros are accepted.
    auto const parsed = parse_command_line(std::vector<std::string> { "--frames", "18446744073709551615", "--round",
                                                                      "255", "--camera", "-2147483648,2147483647",
                                                                      "--sound-cue", "ff", "--part", "00" });
    ASSERT_TRUE(parsed) << parsed.error();
    EXPECT_EQ(parsed->options.frames, UINT64_MAX);
    EXPECT_EQ(parsed->options.round, 255);
    EXPECT_EQ(parsed->options.camera, (Camera { INT32_MIN, INT32_MAX }));
    EXPECT_EQ(parsed->options.sound_cue, 0xFF);
    EXPECT_EQ(parsed->options.part, 0u);
}

TEST(CommandLine, AssetViewNamesRoundTrip)
{
    // Each lower-case word must parse and map back through asset_view_name.
    for (auto word : { "scene", "foreground", "background", "objects", "metatiles", "palettes" }) {
        auto view = viewer::parse_asset_view(word);
        ASSERT_TRUE(view) << word;
        std::string name(viewer::asset_view_name(*view));
        // Only the first character is lowered, so the rest of the returned name must already match
        // the word exactly.
        name[0] = static_cast<char>(std::tolower(name[0]));
        EXPECT_EQ(name, word);
    }
}

} // namespace
} // namespace quillon::command_line
