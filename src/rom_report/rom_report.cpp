/*
 * Assembles the report text from a loaded game: descriptions built elsewhere are joined with a
 * listing of stage-object records formatted here. Spawn records are labelled by looking each type
 * up in the combat registry.
 */
#include "rom_report/rom_report.h"

#include "combat/spawn_list.h"

#include <fmt/format.h>

namespace quillon::rom_report {

std::string stage_object_report(std::span<stage_objects::StageObjectRecord const> records)
{
    std::string text = fmt::format("Stage objects ($27178): {} records\n", records.size());
    for (std::size_t i = 0; i < records.size(); ++i) {
        auto const& r = records[i];
        // e.g. record 3 at $27190 starts "  #03 $27190: type", with the index zero-padded to two
        // digits and the address to five hex digits.
        text += fmt::format("  #{:02} ${:05x}: type {:02} window x {}..{} y {}..{} at ({},{}) param ${:04x}\n", i,
                            r.address, r.kind, r.x_min, r.x_max, r.y_min, r.y_max, r.x, r.y, r.param);
    }
    return text;
}

std::string rom_report(game::Game const& game)
{
    auto const& registry = game.combat().data().registry;
    // A type with no registered handler gets no label.
    combat::HandlerLabel const label = [&registry](std::uint16_t type) -> std::optional<std::string> {
        if (auto const* handler = registry.find(type))
            return handler->name();
        return std::nullopt;
    };
    std::string text = game.scene().assets.data.describe();
    text += game.loaded().player_assets->describe();
    text += combat::spawn_record_report(game.combat().objects().spawn_records, label);
    text += stage_object_report(game.objects().records);
    return text;
}

} // namespace quillon::rom_report
