/*
 * Encodes and decodes the save history, which is a header followed by a counted list of SaveAction
 * variants. One `walk` overload per payload type states each field order once, serving both
 * ByteReader and ByteWriter. Each action is written as a file tag and then its payload. Tags map
 * to variant indices through fixed tables, so the in-memory order of the variant can change
 * without changing files. When reading, the tag selects and constructs the variant alternative
 * before its payload is walked, and every range check fails the read.
 */
#include "devtools/history.h"

#include <tuple>
#include <type_traits>
#include <utility>

namespace quillon::devtools {

namespace {

// File tag of each kind, by in-memory index. Both numberings are fixed.
constexpr std::array<std::uint8_t, 16> FILE_TAG { 0, 14, 15, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 13, 11, 12 };
static_assert(FILE_TAG.size() == std::variant_size_v<SaveAction>);

// The inverse of FILE_TAG, valid because FILE_TAG lists each of 0 to 15 once. For example, kind 1
// is written as tag 14, and tag 14 reads back as kind 1.
constexpr std::array<std::uint8_t, 16> KIND_OF_TAG = [] {
    std::array<std::uint8_t, 16> kinds {};
    for (std::size_t kind = 0; kind < FILE_TAG.size(); ++kind)
        kinds[FILE_TAG[kind]] = static_cast<std::uint8_t>(kind);
    return kinds;
}();

template <std::size_t... Kind>
constexpr auto action_makers(std::index_sequence<Kind...>)
{
    // One function per variant index, each constructing that alternative with its default value,
    // so a tag known only at run time can pick the alternative.
    return std::array<SaveAction (*)(), sizeof...(Kind)> { [] { return SaveAction(std::in_place_index<Kind>); }... };
}
constexpr auto MAKE_ACTION = action_makers(std::make_index_sequence<std::variant_size_v<SaveAction>>());

// Payloads with no fields are carried by their tag byte alone.
template <typename Io, typename Empty>
requires std::is_empty_v<Empty>
typename Io::Status walk(Io&, Empty&) { return {}; }

template <typename Io>
typename Io::Status walk(Io& io, action::Input& input)
{
    TRY(io.field(input.held));
    TRY(io.field(input.pressed));
    // Input masks above 0x0FFF are refused.
    return io.check(input.held <= 0x0FFF && input.pressed <= 0x0FFF, "invalid saved input");
}

template <typename Io>
typename Io::Status walk(Io& io, action::RunId& run)
{
    return io.field(run.id);
}

template <typename Io>
typename Io::Status walk(Io& io, action::SoundSignal& sound)
{
    return io.field(sound.signal);
}

template <typename Io>
typename Io::Status walk(Io& io, action::Warp& warp)
{
    return walk_stage(io, warp.stage);
}

template <typename Io, typename Switch>
requires std::is_same_v<Switch, action::Power> || std::is_same_v<Switch, action::Invincible> || std::is_same_v<
    Switch, action::Infinite>
typename Io::Status walk(Io& io, Switch& toggle) { return io.field(toggle.on); }

template <typename Io>
typename Io::Status walk(Io& io, action::Cheats& cheats)
{
    TRY(io.field(cheats.infinite_lives));
    return io.field(cheats.lock_health);
}

template <typename Io>
typename Io::Status walk(Io& io, action::ViewWidth& view)
{
    TRY(io.field(view.width));
    return io.check(view.width >= 320, "invalid saved display width");
}

// A menu event on the wire: kind, a, b. Signed values travel as their
// two's-complement pattern; fields an event lacks are written as 0.
std::tuple<std::uint8_t, std::uint32_t, std::uint32_t> menu_fields(input::MenuEvent const& event)
{
    auto bits = [](std::int32_t value) { return static_cast<std::uint32_t>(value); };
    if (auto const* hover = std::get_if<input::MenuHover>(&event))
        return { 0, bits(hover->x), bits(hover->y) };
    if (auto const* click = std::get_if<input::MenuClick>(&event))
        return { click->alternate ? 2 : 1, bits(click->x), bits(click->y) };
    if (auto const* scroll = std::get_if<input::MenuScroll>(&event))
        return { 3, bits(scroll->delta), 0 };
    return { 4, 0, 0 };
}

input::MenuEvent menu_event(std::uint8_t kind, std::uint32_t a, std::uint32_t b)
{
    auto value = [](std::uint32_t bits) { return static_cast<std::int32_t>(bits); };
    switch (kind) {
    case 0: return input::MenuHover { value(a), value(b) };
    case 1:
    case 2: return input::MenuClick { value(a), value(b), kind == 2 };
    case 3: return input::MenuScroll { value(a) };
    // Kind 4 maps to MenuBack, and `walk` refuses kinds above 4 before this is called.
    default: return input::MenuBack {};
    }
}

template <typename Io>
typename Io::Status walk(Io& io, action::Menu& menu)
{
    std::uint8_t kind = 0;
    std::uint32_t a = 0;
    std::uint32_t b = 0;
    // The writer derives the wire fields from the event, and the reader rebuilds the event only
    // after the kind passes its check.
    if constexpr (!Io::reading)
        std::tie(kind, a, b) = menu_fields(menu.event);
    TRY(io.field(kind));
    TRY(io.field(a));
    TRY(io.field(b));
    TRY(io.check(kind <= 4, "invalid saved menu input"));
    if constexpr (Io::reading)
        menu.event = menu_event(kind, a, b);
    return {};
}

template <typename Io>
typename Io::Status walk(Io& io, action::Options& options)
{
    return walk_options(io, options.options);
}

// The top score comes before the demo counter on the wire.
template <typename Io>
typename Io::Status walk(Io& io, action::GameStart& start)
{
    TRY(walk_options(io, start.options));
    TRY(io.field(start.top_score));
    return io.field(start.demo_counter);
}

template <typename Io>
typename Io::Status walk_action(Io& io, SaveAction& action)
{
    // When reading, this tag is a placeholder that the field read overwrites.
    std::uint8_t tag = FILE_TAG[action.index()];
    TRY(io.field(tag));
    if constexpr (Io::reading) {
        // Tags beyond the table are refused before the lookup indexes it.
        TRY(io.check(tag < KIND_OF_TAG.size(), "unknown saved action"));
        action = MAKE_ACTION[KIND_OF_TAG[tag]]();
    }
    return std::visit([&](auto& payload) -> typename Io::Status { return walk(io, payload); }, action);
}

template <typename Io>
typename Io::Status visit_history(Io& io, SaveHistory& history)
{
    TRY(io.field(history.header.started_without_game));
    TRY(walk_stage(io, history.header.start_stage));
    for (bool& effect : history.header.effects)
        TRY(io.field(effect));

    auto count = static_cast<std::uint32_t>(history.actions.size());
    TRY(io.field(count));
    // Every action takes at least its tag byte, so a count past the bytes left
    // is refused before anything is reserved for it.
    TRY(io.check(count <= MAX_SAVED_ACTIONS && count <= io.remaining(), "save history is too large or truncated"));
    // Only the reader sizes the list. The writer walks the actions it already holds.
    if constexpr (Io::reading)
        history.actions.resize(count);
    for (SaveAction& action : history.actions)
        TRY(walk_action(io, action));
    return {};
}

} // namespace

Result<void> walk_history(ByteReader& reader, SaveHistory& history) { return visit_history(reader, history); }

Written walk_history(ByteWriter& writer, SaveHistory& history) { return visit_history(writer, history); }

void write_history(SaveHistory const& history, std::vector<std::uint8_t>& out)
{
    // The writer's destructor trims `out` to the bytes written when this function returns.
    ByteWriter writer(out);
    // The writer only reads the fields it visits.
    walk_history(writer, const_cast<SaveHistory&>(history));
}

Result<SaveHistory> read_history(ByteReader& reader)
{
    SaveHistory history;
    TRY(walk_history(reader, history));
    return history;
}

} // namespace quillon::devtools
