// Builds a part's combat context (and resets a copy of it) and reads the boss
// palettes from a mutated default fixture; the first input byte picks the part.
#include "bosses/content.h"
#include "combat/health_palette.h"
#include "combat/loading.h"
#include "fixture_mutation.h"
#include "section_combat/context.h"

#include <vector>

namespace {

using namespace quillon;

using fuzz::Region;

// Where the combat loaders read: type tables, run defaults, combat and drip tables, tuning, resident art,
// boss records and palettes, sprite mappings, and the fixture's pools.
constexpr Region REGIONS[] = {
    { 0x12E9A, 0x100 },
    { 0x68A8, 0x100 },
    { 0x615E, 0x20 },
    { 0x6185, 1 },
    { 0x1FBFA, 1 },
    { 0x9174, 0x300 },
    { 0x22D52, 0x140 },
    { 0x2177C, 0x30 },
    { 0x24E92, 0x20 },
    { 0x24BA8, 0x38 },
    { 0x36774, 0x900 },
    { 0x303DE, 0x160 },
    { 0x31AD6, 0x20 },
    { 0x15CB2, 0x14 },
    { 0x1519E, 0xA0 },
    { 0x1B9E0, 0x18 },
    { 0x1C2D1, 0x250 },
    { 0x80000, 0x20 },
    { 0x3C422, 0x460 },
    { 0x2A32E, 0x1D8 },
    { 0x362A4, 0x10 },
    { 0x2BFCA, 0x20 },
    { 0x43222, 0x780 },
    { 0x23ADE, 0x328 },
    { 0x688A, 0x20 },
    { 0x41EFA, 0x20 },
    { fixture::STAGE_POOL_START, 0x3000 },
    { fixture::STAGE_POOL_END - 0x100, 0x100 },
    { 0xC0000, 0x8000 },
};

std::vector<stage::StageId> const& parts()
{
    static std::vector<stage::StageId> const list = fuzz::fixture_parts({ { 1, 1, 7 } });
    return list;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    if (size < 1)
        return 0;
    stage::StageId id = parts()[data[0] % parts().size()];
    fuzz::FixtureMutation mutation(REGIONS, data, size);
    rom::RomBytes rom = mutation.rom();

    // The context's build reads everything the combat data loader reads, in the same order.
    if (auto context = section_combat::load_section_combat(rom, id, bosses::handler_registrations())) {
        (void)combat::spawn_record_report(context->objects().spawn_records, {});
        auto copy = *context;
        section_combat::reset_section_combat(copy);
    }
    (void)combat::spawn_entries_of_type(rom, id.round, 0x14);
    (void)combat::read_boss_record(rom, data[0] % 9);
    auto flash = combat::read_flash_palette(rom);
    if (auto health = combat::read_health_palette_set(rom, data[0] % 4); health && flash) {
        std::vector<game_types::GameSignal> out;
        std::uint32_t state = static_cast<std::uint32_t>(size);
        for (int tick = 0; tick < 8; ++tick)
            combat::flash_health_palette(*flash, out, state, *health, data[size - 1]);
    }
    (void)combat::collect_health_palette(rom, 1, 0, 16);
    return 0;
}
