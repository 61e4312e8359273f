/*
 * Converts the settings file's text to Settings and back, and finds where the file lives.
 * parse_settings reads one line at a time and tracks the current section. It applies known section
 * and key pairs through FIELD_KEYS and apply_field, and binding rows through BINDING_KEYS. It
 * keeps every other line as an UnknownEntry and adds a warning for each bad line or value.
 * serialize_settings writes the header, then each known section followed by its unknown entries,
 * then the remaining sections in first-seen order, so hand edits survive a load and save.
 */
#include "settings/settings.h"

#include "core/utf8.h"
#include "platform/text.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <unordered_map>

#include <fmt/format.h>

namespace quillon::settings {

namespace {

// Every save writes these lines first. Before any section, parse_settings drops exact copies of
// them so that repeated saves do not pile them up as the player's comments.
constexpr std::array<std::string_view, 4> HEADER_LINES {
    "# Quillon native settings. Unknown entries are preserved.",
    "# Bindings are comma-separated SDL key names ([keyboard]) or SDL",
    "# controller button names ([gamepad]); \"none\" leaves a button unbound.",
    "# Pad A = ninjutsu, B = attack, C = jump.",
};

// Invalid values are echoed in warnings; a long one is cut to this many bytes.
constexpr size_t MAX_ECHOED_VALUE = 64;

// Strips the six ASCII whitespace bytes from both ends; text made only of whitespace becomes
// empty.
std::string_view trim(std::string_view text)
{
    auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\v' || c == '\f'; };
    while (!text.empty() && is_space(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && is_space(text.back()))
        text.remove_suffix(1);
    return text;
}

// Only A to Z change, so UTF-8 bytes pass unchanged and matching does not depend on the locale.
std::string ascii_lower(std::string_view text)
{
    std::string out(text);
    for (char& c : out)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return out;
}

// Plain unsigned decimal: an optional "+", then digits only, within the field's width.
template <typename T>
std::optional<T> parse_unsigned(std::string_view text)
{
    // Only one leading plus is allowed; "+" alone leaves empty text and is refused.
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    // Checking every byte first refuses minus signs, inner spaces and any other non-digit.
    for (char c : text)
        if (c < '0' || c > '9')
            return std::nullopt;
    T value {};
    // from_chars reports an error when the digits exceed T, so "300" for a uint8_t field is
    // refused rather than wrapped.
    auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc() || end != text.data() + text.size())
        return std::nullopt;
    return value;
}

// The value as a warning shows it: cut at a character boundary when long.
std::string echoed(std::string_view value)
{
    // Example: a 100-byte value gives its first 64 bytes, or fewer if byte 64 continues a
    // character, then "... (100 bytes)".
    if (value.size() <= MAX_ECHOED_VALUE)
        return std::string(value);
    size_t end = MAX_ECHOED_VALUE;
    // Bytes of the form 10xxxxxx continue a UTF-8 character. Stepping back until value[end] starts
    // a character keeps the cut before that character, so no partial character is shown.
    while (end > 0 && (static_cast<unsigned char>(value[end]) & 0xC0) == 0x80)
        --end;
    return fmt::format("{}... ({} bytes)", value.substr(0, end), value.size());
}

// One entry for each known key; apply_field has a case for every entry.
enum class Field : uint8_t {
    Scale,
    Fullscreen,
    Widescreen,
    Aspect,
    IntegerScale,
    SmoothWave,
    Scanlines,
    Crt,
    CrtCurvature,
    Pack,
    Volume,
    Muted,
    Controller,
    Level,
    Shurikens,
    Control,
    Infinite,
};

struct FieldKey {
    char const* section;
    char const* key;
    Field field;
};

// Searched in order for each key = value line. Both the section and the key must match, so a scale
// key under [audio] is unknown.
constexpr FieldKey FIELD_KEYS[] = {
    { "display", "scale", Field::Scale },
    { "display", "fullscreen", Field::Fullscreen },
    { "display", "widescreen", Field::Widescreen },
    { "display", "aspect", Field::Aspect },
    { "display", "integer_scale", Field::IntegerScale },
    { "display", "smooth_wave_effects", Field::SmoothWave },
    { "display", "scanlines", Field::Scanlines },
    { "display", "crt", Field::Crt },
    { "display", "crt_curvature", Field::CrtCurvature },
    { "art", "pack", Field::Pack },
    { "audio", "volume", Field::Volume },
    { "audio", "muted", Field::Muted },
    { "input", "controller", Field::Controller },
    { "game", "level", Field::Level },
    { "game", "shurikens", Field::Shurikens },
    { "game", "control", Field::Control },
    { "game", "infinite", Field::Infinite },
};

// Accepts a decimal within low..high inclusive. On any failure the field keeps its value, so
// "scanlines = 101" leaves the value the field already had.
template <typename T>
bool set_ranged(T& field, std::string_view value, T low, T high)
{
    auto parsed = parse_unsigned<T>(value);
    if (!parsed || *parsed < low || *parsed > high)
        return false;
    field = *parsed;
    return true;
}

// An unrecognised word leaves the field unchanged.
bool set_bool(bool& field, std::string_view value)
{
    auto parsed = parse_bool(value);
    if (!parsed)
        return false;
    field = *parsed;
    return true;
}

// Applies one known value; false when the value is invalid (the field keeps what it had).
bool apply_field(Settings& s, Field field, std::string_view value)
{
    // A later line for the same field simply overwrites an earlier one, so the last valid value
    // wins.
    switch (field) {
    case Field::Scale: return set_ranged<uint32_t>(s.scale, value, MIN_SCALE, MAX_SCALE);
    case Field::Fullscreen: return set_bool(s.fullscreen, value);
    case Field::Widescreen: return set_bool(s.widescreen, value);
    case Field::Aspect: return set_ranged<size_t>(s.aspect, value, 0, 2);
    case Field::IntegerScale: return set_bool(s.integer_scale, value);
    case Field::SmoothWave: return set_bool(s.smooth_wave_effects, value);
    case Field::Scanlines: return set_ranged<uint8_t>(s.scanlines, value, 0, 100);
    case Field::Crt: return set_bool(s.crt, value);
    case Field::CrtCurvature: return set_ranged<uint8_t>(s.crt_curvature, value, 0, 100);
    // Free text, including empty text, cannot fail; the same holds for the controller name.
    case Field::Pack: s.art_pack = std::string(value); return true;
    case Field::Volume: return set_ranged<uint8_t>(s.volume, value, 0, MAX_VOLUME);
    case Field::Muted: return set_bool(s.muted, value);
    case Field::Controller: s.controller = std::string(value); return true;
    case Field::Level: return set_ranged<uint8_t>(s.game.level, value, 0, 3);
    case Field::Shurikens: return set_ranged<uint8_t>(s.game.shurikens, value, 0, 8);
    case Field::Control: return set_ranged<uint8_t>(s.game.control, value, 0, 5);
    case Field::Infinite: return set_bool(s.game.infinite, value);
    }
    // Reached only for a value outside the enumeration.
    return false;
}

// Splits on commas, trims each piece and drops the empty ones, so "a, ,b," gives a and b. Only the
// whole value "none", in any case, means unbound; an empty value also gives no names.
std::vector<std::string> parse_binding_list(std::string_view value)
{
    std::vector<std::string> names;
    if (ascii_lower(value) == "none")
        return names;
    while (true) {
        size_t comma = value.find(',');
        std::string_view piece = trim(value.substr(0, comma));
        if (!piece.empty())
            names.emplace_back(piece);
        // The piece with no comma after it is the last one.
        if (comma == std::string_view::npos)
            break;
        value.remove_prefix(comma + 1);
    }
    return names;
}

// Writes "key = value", the form parse_settings reads back after trimming both sides.
void key_line(std::string& out, std::string_view key, std::string_view value)
{
    out += key;
    out += " = ";
    out += value;
    out += '\n';
}

// Comments and lines without "=" are written back exactly as stored. Other entries are rebuilt
// from their key and value, so their spacing is normalised.
void unknown_line(std::string& out, UnknownEntry const& entry)
{
    if (entry.line.empty()) {
        key_line(out, entry.key, entry.value);
    } else {
        out += entry.line;
        out += '\n';
    }
}

// Saves always spell booleans as true or false, though parse_bool accepts more words.
char const* word(bool value) { return value ? "true" : "false"; }

// Writes one line per button in BINDING_KEYS order; a button with no names is written as none.
void write_bindings(std::string& out, Bindings const& bindings)
{
    for (BindingKey const& row : BINDING_KEYS) {
        auto const& names = bindings.names(row.button);
        std::string joined;
        for (size_t i = 0; i < names.size(); ++i) {
            if (i)
                joined += ", ";
            joined += names[i];
        }
        // A lone name that reads as "none" keeps a trailing comma, or it would read back unbound.
        if (names.size() == 1 && ascii_lower(joined) == "none")
            joined += ',';
        key_line(out, row.key, names.empty() ? "none" : joined);
    }
}

} // namespace

// Case-insensitive. Any other word, including empty text, gives nullopt, so the caller keeps its
// old value.
std::optional<bool> parse_bool(std::string_view value)
{
    std::string lower = ascii_lower(value);
    if (lower == "1" || lower == "on" || lower == "yes" || lower == "true")
        return true;
    if (lower == "0" || lower == "off" || lower == "no" || lower == "false")
        return false;
    return std::nullopt;
}

DisplaySettings DisplaySettings::from(Settings const& s)
{
    // Positional initialisation follows DisplaySettings' member order, which differs from the
    // order in Settings; reordering either struct needs this list checked.
    return { s.fullscreen,          s.scale, s.widescreen,    s.aspect,   s.integer_scale,
             s.smooth_wave_effects, s.crt,   s.crt_curvature, s.scanlines };
}

// Only the display fields change; audio, game, bindings and unknown entries stay untouched.
void DisplaySettings::apply(Settings& s) const
{
    s.fullscreen = fullscreen;
    s.scale = scale;
    s.widescreen = widescreen;
    s.aspect = aspect;
    s.integer_scale = integer_scale;
    s.smooth_wave_effects = smooth_wave_effects;
    s.crt = crt;
    s.crt_curvature = crt_curvature;
    s.scanlines = scanlines;
}

float Settings::gain() const
{
    if (muted)
        return 0.0f;
    // Volume is clamped in case it was set without parsing, then scaled to a fraction: volume 75
    // gives 0.75.
    return static_cast<float>(std::min<uint8_t>(volume, MAX_VOLUME)) / 100.0f;
}

// Never fails: bad lines and values become warnings, and every field that no line sets keeps its
// default.
Settings::Loaded parse_settings(std::string_view text)
{
    Settings::Loaded result;
    Settings& s = result.settings;
    std::string section;
    // A 1-based line number, used only in warnings.
    size_t number = 0;
    // Without this, a byte order mark would make the first line unrecognisable.
    text = without_byte_order_mark(text);
    // The check on number runs the body once for empty text, which yields the defaults. The last
    // flag stops after a final line that has no newline.
    while (!text.empty() || number == 0) {
        ++number;
        size_t end = text.find('\n');
        std::string_view line = trim(text.substr(0, end));
        // After a trailing newline the text is empty, so the loop ends without reading an extra
        // empty line.
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        bool last = end == std::string_view::npos;

        // Blank lines are not kept; serialize_settings writes its own blank lines between
        // sections.
        if (line.empty()) {
        } else if (line.front() == '#' || line.front() == ';') {
            // The header that every save writes is not the player's comment.
            if (!section.empty() || std::ranges::find(HEADER_LINES, line) == HEADER_LINES.end())
                s.unknown.push_back({ .section = section, .line = std::string(line) });
        } else {
            // Needs at least "[]". Spaces inside the brackets and case are ignored, so "[ Display
            // ]" names display, and "[]" returns to the unnamed leading section.
            if (line.front() == '[' && line.size() > 1 && line.back() == ']') {
                section = ascii_lower(trim(line.substr(1, line.size() - 2)));
            } else if (size_t equals = line.find('='); equals == std::string_view::npos) {
                result.warnings.push_back(fmt::format("settings line {}: expected key = value", number));
                s.unknown.push_back({ .section = section, .line = std::string(line) });
            } else {
                // Only the first "=" splits the line, so a value may itself contain "=". The key
                // is lower-cased, while the value keeps its case.
                std::string key = ascii_lower(trim(line.substr(0, equals)));
                std::string_view value = trim(line.substr(equals + 1));
                bool known = false;
                for (FieldKey const& field : FIELD_KEYS) {
                    if (section == field.section && key == field.key) {
                        known = true;
                        // An invalid value is still a known key: a warning is added, the field
                        // keeps its value and the line is not kept, so the next save writes the
                        // kept value.
                        if (!apply_field(s, field.field, value))
                            result.warnings.push_back(
                                fmt::format("settings line {}: invalid {}.{} value {}; using default", number, section,
                                            key, echoed(value)));
                        break;
                    }
                }
                // Binding rows are checked only in these two sections, and only when the key is
                // not a field key.
                if (!known && (section == "keyboard" || section == "gamepad")) {
                    Device device = section == "keyboard" ? Device::Keyboard : Device::Gamepad;
                    for (BindingKey const& row : BINDING_KEYS) {
                        if (key == row.key) {
                            known = true;
                            s.bindings(device).set(row.button, parse_binding_list(value));
                            break;
                        }
                    }
                }
                // Unknown keys keep their lower-cased key and trimmed value; the line text stays
                // empty so that unknown_line rebuilds it.
                if (!known)
                    s.unknown.push_back({ section, key, std::string(value), {} });
            }
        }
        if (last)
            break;
    }
    return result;
}

// Writes one section's entries in their stored order, scanning the whole list on each call.
void write_unknown_entries(std::vector<UnknownEntry> const& entries, std::string_view section, std::string& out)
{
    for (UnknownEntry const& entry : entries)
        if (entry.section == section)
            unknown_line(out, entry);
}

namespace {

// The unknown entries of each section, found in one pass so that a file of
// many sections saves in time linear in its size.
class UnknownBySection {
public:
    // Keys and pointers refer into entries, so that vector must outlive this object and stay
    // unchanged while it is in use.
    explicit UnknownBySection(std::vector<UnknownEntry> const& entries)
    {
        for (UnknownEntry const& entry : entries) {
            auto [at, added] = m_sections.try_emplace(entry.section);
            // Added is true only for a section's first entry, which records the first-seen order.
            if (added)
                m_order.push_back(entry.section);
            at->second.push_back(&entry);
        }
    }

    void write(std::string_view section, std::string& out) const
    {
        auto at = m_sections.find(section);
        if (at == m_sections.end())
            return;
        for (UnknownEntry const* entry : at->second)
            unknown_line(out, *entry);
    }

    // Sections in the order of their first entry.
    std::vector<std::string_view> const& order() const { return m_order; }

private:
    std::unordered_map<std::string_view, std::vector<UnknownEntry const*>> m_sections;
    std::vector<std::string_view> m_order;
};

} // namespace

std::string serialize_settings(Settings const& s)
{
    UnknownBySection unknown(s.unknown);
    std::string out;
    for (std::string_view header : HEADER_LINES) {
        out += header;
        out += '\n';
    }
    // Entries from before any header must come before the first section header, or the next load
    // would place them in [display].
    unknown.write("", out);

    out += "\n[display]\n";
    key_line(out, "scale", fmt::format("{}", s.scale));
    key_line(out, "fullscreen", word(s.fullscreen));
    key_line(out, "widescreen", word(s.widescreen));
    key_line(out, "aspect", fmt::format("{}", s.aspect));
    key_line(out, "integer_scale", word(s.integer_scale));
    key_line(out, "smooth_wave_effects", word(s.smooth_wave_effects));
    key_line(out, "scanlines", fmt::format("{}", s.scanlines));
    key_line(out, "crt", word(s.crt));
    key_line(out, "crt_curvature", fmt::format("{}", s.crt_curvature));
    unknown.write("display", out);

    out += "\n[art]\n";
    // An empty pack writes "pack = ", which trims back to an empty value on load.
    key_line(out, "pack", s.art_pack);
    unknown.write("art", out);

    out += "\n[audio]\n";
    key_line(out, "volume", fmt::format("{}", s.volume));
    key_line(out, "muted", word(s.muted));
    unknown.write("audio", out);

    out += "\n[input]\n";
    key_line(out, "controller", s.controller);
    unknown.write("input", out);

    out += "\n[game]\n";
    key_line(out, "level", fmt::format("{}", s.game.level));
    key_line(out, "shurikens", fmt::format("{}", s.game.shurikens));
    key_line(out, "control", fmt::format("{}", s.game.control));
    key_line(out, "infinite", word(s.game.infinite));
    unknown.write("game", out);

    out += "\n[keyboard]\n";
    write_bindings(out, s.keyboard);
    unknown.write("keyboard", out);

    out += "\n[gamepad]\n";
    write_bindings(out, s.gamepad);
    unknown.write("gamepad", out);

    // These sections are already written above, including the unnamed one; skipping them keeps
    // their entries from being written twice.
    static constexpr std::string_view WRITTEN[]
        = { "", "display", "art", "audio", "input", "game", "keyboard", "gamepad" };
    for (std::string_view section : unknown.order()) {
        if (std::find(std::begin(WRITTEN), std::end(WRITTEN), section) != std::end(WRITTEN))
            continue;
        // Other sections get a header with their stored lower-cased name, so a file's [Extra]
        // comes back as [extra].
        out += "\n[";
        out += section;
        out += "]\n";
        unknown.write(section, out);
    }
    return out;
}

// Order: QUILLON_CONFIG, then APPDATA on any system, then, except on Windows, XDG_CONFIG_HOME and
// then HOME/.config. Gives nullopt when none of them is set.
std::optional<std::filesystem::path> config_path(EnvLookup const& lookup, platform::System system)
{
    // An empty variable counts as unset, so the next candidate is tried.
    auto set = [&](char const* name) -> std::optional<std::string> {
        auto value = lookup(name);
        if (!value || value->empty())
            return std::nullopt;
        return value;
    };
    if (auto config = set(CONFIG_ENV)) {
        // Example: QUILLON_CONFIG=my.ini gives ./my.ini, while dir/my.ini or an absolute path is
        // used as given.
        std::filesystem::path path = platform::path_from_utf8(*config);
        // A bare file name lives in the working folder, like the files that go beside it.
        return path.has_parent_path() ? path : std::filesystem::path(".") / path;
    }
    // APPDATA is checked before the system, so a POSIX run with APPDATA set uses it.
    if (auto appdata = set("APPDATA"))
        return platform::path_from_utf8(*appdata) / "quillon" / "settings.ini";
    // Windows keeps settings under APPDATA only; the home-folder conventions are POSIX ones.
    if (system == platform::System::Windows)
        return std::nullopt;
    if (auto xdg = set("XDG_CONFIG_HOME"))
        return platform::path_from_utf8(*xdg) / "quillon" / "settings.ini";
    if (auto home = set("HOME"))
        return platform::path_from_utf8(*home) / ".config" / "quillon" / "settings.ini";
    return std::nullopt;
}

// Uses the running system.
std::optional<std::filesystem::path> config_path(EnvLookup const& lookup)
{
    return config_path(lookup, platform::system());
}

// Reads the process environment.
std::optional<std::filesystem::path> config_path() { return config_path(platform::environment_variable); }

} // namespace quillon::settings
