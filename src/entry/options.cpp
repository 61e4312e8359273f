/*
 * Turns the argument list into a CommandLine. An ArgumentReader hands out arguments in order and
 * refuses any that is not well-formed UTF-8. parse_command_line matches each word against the
 * known options, takes an option's value from the following argument and converts it with the
 * strict number parsers above it. Parsing stops at the first error, and -h or --help ends it at
 * once. Flags are only recorded; no combination of them is checked here.
 */
#include "entry/options.h"

#include "viewer/scene/effect_switches.h"

#include <fmt/format.h>
#include <fmt/ranges.h>

#include <array>
#include <charconv>
#include <limits>

namespace quillon::entry {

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
    // std::from_chars does not take a leading '+', so one is stripped here; a second, as in "++5",
    // still fails the parse.
    if (text.starts_with('+'))
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    uint64_t value = 0;
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
    // Rejects text with no digits, trailing characters such as "12x", values too large for 64 bits
    // (reported by from_chars as out of range) and values above max.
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
    // A second sign, as in "-+5" or "--5", is refused here, since parse_unsigned would itself
    // accept the '+'.
    if (text.starts_with('+') || text.starts_with('-'))
        return std::nullopt;
    auto magnitude = parse_unsigned(text, limit);
    if (!magnitude)
        return std::nullopt;
    // "-2147483648" has magnitude 2^31, allowed for a negative sign, and negates in 64 bits to the
    // int32 minimum; "2147483648" exceeds the positive limit and fails.
    return static_cast<int32_t>(negative ? -static_cast<int64_t>(*magnitude) : static_cast<int64_t>(*magnitude));
}

std::optional<uint8_t> parse_sound_cue(std::string_view text)
{
    // Any number of '$' and then of lowercase "0x" prefixes are dropped, so "$b0" and "0xb0" both
    // give 0xB0; an uppercase "0X" stays and fails the hex parse.
    while (text.starts_with('$'))
        text.remove_prefix(1);
    while (text.starts_with("0x"))
        text.remove_prefix(2);
    // Hex digits of either case; anything above FF, such as "1ff", is refused.
    auto value = parse_unsigned(text, 0xFF, 16);
    if (!value)
        return std::nullopt;
    return static_cast<uint8_t>(*value);
}

// ASCII bytes pass alone; any other lead byte fixes a sequence length, and its continuation bytes
// are folded into a code point that is then range-checked.
bool is_utf8(std::string_view text)
{
    size_t i = 0;
    while (i < text.size()) {
        auto const lead = static_cast<uint8_t>(text[i]);
        size_t length = 0;
        uint32_t code = 0;
        if (lead < 0x80) {
            ++i;
            continue;
        }
        // Leads C0 and C1 are left out, since they could only encode values below 0x80 in two
        // bytes; F5 and above, and stray continuation bytes 80..BF, fall to the rejecting else.
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
            code = lead & 0x1F;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            code = lead & 0x0F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            code = lead & 0x07;
        } else {
            return false;
        }
        // A sequence cut off by the end of the text fails before any missing byte is read.
        if (text.size() - i < length)
            return false;
        for (size_t k = 1; k < length; ++k) {
            auto const next = static_cast<uint8_t>(text[i + k]);
            if ((next & 0xC0) != 0x80)
                return false;
            // Each continuation adds 6 bits: C3 A9 gives (0x03 << 6) | 0x29 = 0xE9, while ED A0 80
            // gives 0xD800, which the surrogate test refuses.
            code = (code << 6) | (next & 0x3F);
        }
        // Overlong forms, UTF-16 surrogates and values past U+10FFFF are not text.
        if ((length == 3 && code < 0x800) || (length == 4 && (code < 0x10000 || code > 0x10FFFF))
            || (code >= 0xD800 && code <= 0xDFFF))
            return false;
        i += length;
    }
    return true;
}

// Hands out the arguments one by one, refusing any that is not text.
class ArgumentReader {
public:
    explicit ArgumentReader(std::span<std::string const> arguments) : m_arguments(arguments) {}

    bool done() const { return m_next >= m_arguments.size(); }

    Result<std::string const*> next()
    {
        // Running out is not an error; it yields a null pointer, which the value lambda turns into
        // its `missing` message.
        if (done())
            return nullptr;
        auto const& argument = m_arguments[m_next++];
        // m_next has already been advanced, so the number is 1-based: a bad third argument is
        // reported as "argument 3".
        if (!is_utf8(argument))
            return fail(fmt::format("argument {} is not valid UTF-8 text", m_next));
        return &argument;
    }

private:
    std::span<std::string const> m_arguments;
    size_t m_next = 0;
};

} // namespace

Result<CommandLine> parse_command_line(std::span<std::string const> arguments)
{
    CommandLine command;
    Options& options = command.options;
    ArgumentReader reader(arguments);

    while (!reader.done()) {
        // The loop runs only while arguments remain, so next() cannot be null here; a non-UTF-8
        // word ends parsing with its error.
        std::string const& word = *TRY(reader.next());

        // An option's value is the next argument whatever it looks like; missing values report `missing`.
        auto value = [&](std::string_view missing) -> Result<std::string> {
            // For example, "--rom --headless" makes "--headless" the ROM path and sets no headless
            // flag.
            auto const* text = TRY(reader.next());
            if (!text)
                return fail(std::string(missing));
            return *text;
        };
        auto path = [&](std::optional<std::filesystem::path>& field, std::string_view missing) -> Result<void> {
            field = std::filesystem::path(TRY(value(missing)));
            return {};
        };
        auto byte = [&](std::optional<uint8_t>& field, std::string_view missing, std::string_view bad) -> Result<void> {
            // Any decimal value 0..255 is stored; a larger one, a '-' or extra characters give the
            // `bad` message.
            auto number = parse_unsigned(TRY(value(missing)), 0xFF);
            if (!number)
                return fail(std::string(bad));
            field = static_cast<uint8_t>(*number);
            return {};
        };
        auto count = [&](std::string_view missing, std::string_view bad) -> Result<uint64_t> {
            // Any unsigned 64-bit decimal is taken; zero is allowed everywhere except --frames,
            // which rejects it separately.
            auto number = parse_unsigned(TRY(value(missing)), std::numeric_limits<uint64_t>::max());
            if (!number)
                return fail(std::string(bad));
            return *number;
        };

        // Help returns at once, so arguments after it are never read or checked; earlier ones were
        // already parsed.
        if (word == "-h" || word == "--help") {
            command.show_usage = true;
            return command;
        }
        // A repeated flag is harmless, and a repeated valued option overwrites the earlier value,
        // so the last one wins; --disable-effect alone appends.
        if (word == "--headless") {
            options.headless = true;
        } else if (word == "--scripted") {
            options.scripted = true;
        } else if (word == "--mute") {
            options.mute = true;
        } else if (word == "--widescreen") {
            options.widescreen = true;
        } else if (word == "--devtools") {
            options.devtools = true;
        } else if (word == "--assets") {
            options.assets = true;
        } else if (word == "--play") {
            options.play = true;
        } else if (word == "--boot") {
            options.boot = true;
        } else if (word == "--sound") {
            options.sound = true;
        } else if (word == "--demo") {
            options.demo = true;
        } else if (word == "--frames") {
            auto frames = TRY(count("--frames needs a positive tick count", "--frames needs a positive tick count"));
            if (frames == 0)
                return fail("--frames must be greater than zero");
            options.frames = frames;
        } else if (word == "--round") {
            TRY(byte(options.round, "--round needs 1..7", "invalid round"));
        } else if (word == "--substage") {
            TRY(byte(options.substage, "--substage needs 1..3", "invalid substage"));
        } else if (word == "--part") {
            options.part = TRY(count("--part needs a part index (0-based)", "invalid part"));
        } else if (word == "--page") {
            options.page = TRY(count("--page needs a number (1-based)", "invalid page"));
        } else if (word == "--palette") {
            options.palette = TRY(count("--palette needs 0..3", "invalid palette"));
        } else if (word == "--camera") {
            auto const text = TRY(value("--camera needs X,Y"));
            // The value splits at its first comma: "10,-20" gives X 10 and Y -20, while "1,2,3"
            // fails because "2,3" is not a number, and an empty side fails too.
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
        } else if (word == "--view") {
            // The inner call fails first when the value is missing; otherwise
            // viewer::parse_asset_view decides which names are valid, and its error is passed on.
            options.view = TRY(viewer::parse_asset_view(TRY(value("--view needs a name"))));
        } else if (word == "--sound-cue") {
            auto cue = parse_sound_cue(TRY(value("--sound-cue needs a hex command")));
            if (!cue)
                return fail("--sound-cue needs a hex command such as b0");
            options.sound_cue = cue;
        } else if (word == "--stem") {
            auto const name = TRY(value("--stem needs mix|fm|psg"));
            // Names match exactly, so "FM" or "Mix" are refused.
            if (name == "mix")
                options.stem = Stem::Mix;
            else if (name == "fm")
                options.stem = Stem::Fm;
            else if (name == "psg")
                options.stem = Stem::Psg;
            else
                return fail("--stem needs mix|fm|psg");
        } else if (word == "--rom") {
            TRY(path(options.rom, "--rom needs a path"));
        } else if (word == "--capture") {
            TRY(path(options.capture, "--capture needs a PPM path"));
        } else if (word == "--dump-frames") {
            TRY(path(options.dump_frames, "--dump-frames needs a directory"));
        } else if (word == "--wav") {
            TRY(path(options.wav, "--wav needs a file"));
        } else if (word == "--trace") {
            TRY(path(options.trace, "--trace needs a file"));
        } else if (word == "--input-script") {
            TRY(path(options.input_script, "--input-script needs a file"));
        } else if (word == "--asset-report") {
            TRY(path(options.asset_report, "--asset-report needs a path"));
        } else if (word == "--render-benchmark") {
            TRY(path(options.render_benchmark, "--render-benchmark needs an output directory"));
        } else if (word == "--disable-effect") {
            // The message lists viewer::scene::EFFECT_NAMES joined by "|"; the value itself is
            // stored as given.
            auto const needs = fmt::format("--disable-effect needs {}", fmt::join(viewer::scene::EFFECT_NAMES, "|"));
            options.disabled_effects.push_back(TRY(value(needs)));
        } else {
            // Any other word, including a bare value with no option before it, is an error.
            return fail(fmt::format("unknown argument: {}", word));
        }
    }
    // Reached only once every argument was consumed without error, with show_usage left false.
    return command;
}

} // namespace quillon::entry
