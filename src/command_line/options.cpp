#include "command_line/options.h"

#include "core/utf8.h"
#include "scene/effect_switches.h"
#include "platform/text.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <algorithm>
#include <array>
#include <charconv>
#include <limits>

namespace quillon::command_line {

std::string_view const USAGE
    = "Quillon: native Ombrel III port, engine demo and ROM asset viewer\n"
      "Usage: quillon-native [--headless] [--frames N] [--scripted] [--mute] [--capture FILE.ppm] [--dump-frames DIR]\n"
      "With no mode flag, the desktop build boots the whole game (--boot); headless runs and --round/--substage/--part "
      "start play directly (--play).\n"
      "Full game: --boot [--rom FILE] (ORVO logo, story, title, options, attract demo, game, game over/continue, "
      "ending)\n"
      "Engine demo: --demo (synthetic test scene)\n"
      "Rendering benchmark: --render-benchmark DIR [--frames N] [--rom FILE] (desktop GPU required; procedural "
      "fixtures need no ROM)\n"
      "Direct play: --play [--round R --substage S [--part P]] [--rom FILE] [--asset-report FILE] [--scripted] (move, "
      "run, jump, attack, ninjutsu, pause)\n"
      "Play continues through substage and round transitions (1-1 -> 1-2 ...), with ROUND CLEAR and the round card "
      "between rounds.\n"
      "Start (Enter) or Escape pauses: Up/Down/Left/Right select the ninjutsu, Start resumes, B then C quits to the "
      "title menu (its QUIT ends the program).\n"
      "Replay: --headless --play --input-script FILE [--trace FILE] [--frames N]\n"
      "Display: desktop widescreen is on by default (Options > Display to turn off); --widescreen expands headless "
      "captures too.\n"
      "Sound demo: --sound [--scripted] [--headless --frames N --wav FILE] (X plays an effect)\n"
      "Isolated cue (sound-test comparison): --headless --sound --sound-cue HEX [--stem mix|fm|psg] [--frames N] --wav "
      "FILE\n"
      "Asset viewer: --assets [--rom FILE] [--view scene|foreground|background|objects|metatiles|palettes]\n"
      "Viewer options: --round 1..7 --substage 1..3 --part P (0-based), --page N (1-based), --palette 0..3, --camera "
      "X,Y, --asset-report FILE\n"
      "Effects: --disable-effect palette|parallax|priority|vegetation (repeatable)\n"
      "Viewer controls: arrows pan/page, Z / Space next view, X palette/layer, Enter reset.\n"
      "Viewer scope: every substage's art, palettes, layout, plane maps, scenery sprites and recovered "
      "palette/tile-animation effects.\n"
      "Keyboard (play): arrows move, D / C / Space jump, S / X attack, A / Z ninjutsu, Enter or Escape pause.\n"
      "Dev tools (play): F1 panel (save states, pause/step/speed, cheats, skip and warp), F5 save, F6 load; --devtools "
      "opens it at start.\n"
      "Controller: D-pad / left stick move, east face jump, south attack, west ninjutsu, Start pause.\n"
      "Headless defaults: demo/play = 600 scripted ticks; --input-script = the tape's length; viewer = 1 tick.\n";

namespace {

// An optional single "+", then one or more digits in `base` and nothing else, fitting `max`.
std::optional<uint64_t> parse_unsigned(std::string_view text, uint64_t max, int base = 10)
{
    if (text.starts_with('+'))
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    if (error != std::errc {} || end != text.data() + text.size() || value > max)
        return std::nullopt;
    return value;
}

// An optional "+" or "-", then one or more decimal digits, fitting a signed 32-bit value.
std::optional<int32_t> parse_signed32(std::string_view text)
{
    bool negative = false;
    if (text.starts_with('+') || text.starts_with('-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    // The magnitude is checked against the limit of its sign before it is negated.
    uint64_t const limit = negative ? uint64_t { 1 } << 31 : std::numeric_limits<int32_t>::max();
    if (text.starts_with('+') || text.starts_with('-'))
        return std::nullopt;
    auto magnitude = parse_unsigned(text, limit);
    if (!magnitude)
        return std::nullopt;
    return static_cast<int32_t>(negative ? -static_cast<int64_t>(*magnitude) : static_cast<int64_t>(*magnitude));
}

std::optional<uint8_t> parse_sound_cue(std::string_view text)
{
    while (text.starts_with('$'))
        text.remove_prefix(1);
    while (text.starts_with("0x"))
        text.remove_prefix(2);
    auto value = parse_unsigned(text, 0xFF, 16);
    if (!value)
        return std::nullopt;
    return static_cast<uint8_t>(*value);
}

// Hands out the arguments one by one, refusing any that is not text, and reads options' values.
class ArgumentReader {
public:
    explicit ArgumentReader(std::span<std::string const> arguments)
        : m_arguments(arguments)
    {
    }

    bool done() const { return m_next >= m_arguments.size(); }

    Result<std::string const*> next()
    {
        if (done())
            return nullptr;
        auto const& argument = m_arguments[m_next++];
        if (!valid_utf8(argument))
            return fail(fmt::format("argument {} is not valid UTF-8 text", m_next));
        return &argument;
    }

    // An option's value is the next argument whatever it looks like; missing values report `missing`.
    Result<std::string> value(std::string_view missing)
    {
        auto const* text = TRY(next());
        if (!text)
            return fail(std::string(missing));
        return *text;
    }

    // A path stored as given; whether it exists is for the run that uses it.
    Result<void> path(std::optional<std::filesystem::path>& field, std::string_view missing)
    {
        field = platform::path_from_utf8(TRY(value(missing)));
        return {};
    }

    // A decimal number that fits a byte; which stages exist is for the stage loader.
    Result<void> byte(std::optional<uint8_t>& field, std::string_view missing, std::string_view bad)
    {
        auto number = parse_unsigned(TRY(value(missing)), 0xFF);
        if (!number)
            return fail(std::string(bad));
        field = static_cast<uint8_t>(*number);
        return {};
    }

    // Any decimal number that fits 64 bits.
    Result<uint64_t> count(std::string_view missing, std::string_view bad)
    {
        auto number = parse_unsigned(TRY(value(missing)), std::numeric_limits<uint64_t>::max());
        if (!number)
            return fail(std::string(bad));
        return *number;
    }

private:
    std::span<std::string const> m_arguments;
    size_t m_next = 0;
};

// The switches that take no value, each setting its flag.
struct Flag {
    std::string_view word;
    bool Options::*field;
};
constexpr std::array<Flag, 10> FLAGS { {
    { "--headless", &Options::headless },
    { "--scripted", &Options::scripted },
    { "--mute", &Options::mute },
    { "--widescreen", &Options::widescreen },
    { "--devtools", &Options::devtools },
    { "--assets", &Options::assets },
    { "--play", &Options::play },
    { "--boot", &Options::boot },
    { "--sound", &Options::sound },
    { "--demo", &Options::demo },
} };

// The options whose value is a path, with the message for a missing one.
struct PathOption {
    std::string_view word;
    std::optional<std::filesystem::path> Options::*field;
    std::string_view missing;
};
constexpr std::array<PathOption, 8> PATHS { {
    { "--rom", &Options::rom, "--rom needs a path" },
    { "--capture", &Options::capture, "--capture needs a PPM path" },
    { "--dump-frames", &Options::dump_frames, "--dump-frames needs a directory" },
    { "--wav", &Options::wav, "--wav needs a file" },
    { "--trace", &Options::trace, "--trace needs a file" },
    { "--input-script", &Options::input_script, "--input-script needs a file" },
    { "--asset-report", &Options::asset_report, "--asset-report needs a path" },
    { "--render-benchmark", &Options::render_benchmark, "--render-benchmark needs an output directory" },
} };

// A tick count; zero would run nothing, so it has its own message.
Result<void> read_frames(ArgumentReader& reader, Options& options)
{
    auto frames = TRY(reader.count("--frames needs a positive tick count", "--frames needs a positive tick count"));
    if (frames == 0)
        return fail("--frames must be greater than zero");
    options.frames = frames;
    return {};
}

// X,Y as two signed 32-bit numbers; each half reports its own error.
Result<void> read_camera(ArgumentReader& reader, Options& options)
{
    auto const text = TRY(reader.value("--camera needs X,Y"));
    auto const comma = text.find(',');
    if (comma == std::string::npos)
        return fail("--camera needs X,Y");
    auto x = parse_signed32(std::string_view(text).substr(0, comma));
    if (!x)
        return fail("invalid camera X");
    auto y = parse_signed32(std::string_view(text).substr(comma + 1));
    if (!y)
        return fail("invalid camera Y");
    options.camera = Camera { *x, *y };
    return {};
}

// One command byte in hex, `$` and `0x` prefixes allowed, as the sound test lists them.
Result<void> read_sound_cue(ArgumentReader& reader, Options& options)
{
    auto cue = parse_sound_cue(TRY(reader.value("--sound-cue needs a hex command")));
    if (!cue)
        return fail("--sound-cue needs a hex command such as b0");
    options.sound_cue = cue;
    return {};
}

// Which part of the mix an isolated cue renders.
Result<void> read_stem(ArgumentReader& reader, Options& options)
{
    auto const name = TRY(reader.value("--stem needs mix|fm|psg"));
    if (name == "mix")
        options.stem = Stem::Mix;
    else if (name == "fm")
        options.stem = Stem::Fm;
    else if (name == "psg")
        options.stem = Stem::Psg;
    else
        return fail("--stem needs mix|fm|psg");
    return {};
}

// Kept as written: the words are checked against the switches once the mode is settled.
Result<void> read_disabled_effect(ArgumentReader& reader, Options& options)
{
    auto const needs = fmt::format("--disable-effect needs {}", fmt::join(scene::EFFECT_NAMES, "|"));
    options.disabled_effects.push_back(TRY(reader.value(needs)));
    return {};
}

// The other options that take a value, each reading and checking it in its own way.
struct ValueOption {
    std::string_view word;
    Result<void> (*read)(ArgumentReader&, Options&);
};
constexpr std::array<ValueOption, 11> VALUED { {
    { "--frames", read_frames },
    { "--round", [](ArgumentReader& r, Options& o) { return r.byte(o.round, "--round needs 1..7", "invalid round"); } },
    { "--substage",
      [](ArgumentReader& r, Options& o) { return r.byte(o.substage, "--substage needs 1..3", "invalid substage"); } },
    { "--part",
      [](ArgumentReader& r, Options& o) -> Result<void> {
          o.part = TRY(r.count("--part needs a part index (0-based)", "invalid part"));
          return {};
      } },
    { "--page",
      [](ArgumentReader& r, Options& o) -> Result<void> {
          o.page = TRY(r.count("--page needs a number (1-based)", "invalid page"));
          return {};
      } },
    { "--palette",
      [](ArgumentReader& r, Options& o) -> Result<void> {
          o.palette = TRY(r.count("--palette needs 0..3", "invalid palette"));
          return {};
      } },
    { "--camera", read_camera },
    { "--view",
      [](ArgumentReader& r, Options& o) -> Result<void> {
          o.view = TRY(viewer::parse_asset_view(TRY(r.value("--view needs a name"))));
          return {};
      } },
    { "--sound-cue", read_sound_cue },
    { "--stem", read_stem },
    { "--disable-effect", read_disabled_effect },
} };

// The entry of `table` whose word is `word`, or null.
template <typename Table>
auto const* entry_named(Table const& table, std::string_view word)
{
    auto const found = std::ranges::find(table, word, &std::ranges::range_value_t<Table>::word);
    return found == table.end() ? nullptr : &*found;
}

// Sets the flag or reads the value that `word` names; a word that names no option is an error.
Result<void> apply_option(std::string const& word, ArgumentReader& reader, Options& options)
{
    if (auto const* flag = entry_named(FLAGS, word)) {
        options.*(flag->field) = true;
        return {};
    }
    if (auto const* option = entry_named(PATHS, word))
        return reader.path(options.*(option->field), option->missing);
    if (auto const* option = entry_named(VALUED, word))
        return option->read(reader, options);
    return fail(fmt::format("unknown argument: {}", word));
}

} // namespace

Result<CommandLine> parse_command_line(std::span<std::string const> arguments)
{
    CommandLine command;
    ArgumentReader reader(arguments);
    while (!reader.done()) {
        std::string const& word = *TRY(reader.next());
        // Help stops reading at once: whatever follows it is neither checked nor applied.
        if (word == "-h" || word == "--help") {
            command.show_usage = true;
            return command;
        }
        TRY(apply_option(word, reader, command.options));
    }
    return command;
}

} // namespace quillon::command_line
