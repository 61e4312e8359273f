// Loads a stage part of a mutated default fixture. The first input byte picks
// the part; every following 4 bytes change one byte: a region of the stage
// data, an offset within it and the new value.
#include "assets/stage_assets.h"
#include "fixture_mutation.h"
#include "stage/background.h"
#include "stage/data.h"

#include <vector>

namespace {

using namespace quillon;

using fuzz::Region;

// Where the stage loaders read: fixed tables, setup code, and the fixture's stage data.
constexpr Region REGIONS[] = {
    { 0x09C0, 0x40 },
    { 0x0E75, 1 },
    { 0x1A0C, 0x40 },
    { 0x1D5A, 0x40 },
    { 0x2D2EE, 0x300 },
    { 0x2C1FA, 4 },
    { 0x2C302, 4 },
    { 0x2D3E, 0x40 },
    { 0x2DC18, 0x1A },
    { 0x2EA0, 0xC0 },
    { 0x2FC8, 0x40 },
    { 0x3000, 0x300 },
    { 0x35A28, 0x100 },
    { 0x39144, 0x80 },
    { 0x39256, 0x20 },
    { 0x39602, 0x40 },
    { 0x39CD0, 0x80 },
    { 0x39D50, 0x90 },
    { 0x3E450, 0x200 },
    { 0x406FA, 0x100 },
    { 0x41EFA, 0x20 },
    { 0x42062, 0x180 },
    { 0x42DA2, 0x40 },
    { 0x43042, 0x1E0 },
    { 0x4AB36, 0x20 },
    { 0x5986, 0x100 },
    { 0x6155, 8 },
    { 0x60CE, 0x80 },
    { 0x688A, 0x20 },
    { 0x80004, 0x14 },
    { 0xFF23E, 0x70 },
    { fixture::STAGE_POOL_START, 0x8000 },
    { fixture::STAGE_POOL_START, 0x800 },
};

// Built on the first call and reused by every later run.
std::vector<stage::StageId> const& parts()
{
    static std::vector<stage::StageId> const list = fuzz::fixture_parts({ { 1, 1, 7 }, { 8, 1, 0 } });
    return list;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(std::uint8_t const* data, std::size_t size)
{
    if (size < 1)
        return 0;
    // The first byte picks a part modulo the list's length; with four parts, byte 10 picks the
    // third.
    stage::StageId id = parts()[data[0] % parts().size()];
    fuzz::FixtureMutation mutation(REGIONS, data, size);
    // Every loader below reads this mutated image.
    rom::RomImage& rom = mutation.rom();

    auto loaded = stage::StageData::load(rom, id);
    // A part that fails to load ends the run.
    if (!loaded)
        return 0;
    stage::StageData& stage_data = *loaded;
    (void)stage_data.describe();
    // The boss-arena flag comes from the loaded mode flags; the effects are only kept until the
    // end of the run.
    auto effects = assets::load_stage_effects(rom, id, stage_data.mode_flags & stage::MODE_BOSS_ARENA);
    if (auto background = stage::build_background_planes(stage_data)) {
        namespace signal = game_types::signal;
        // An even video address from 0xC000 up: a last byte of 0x10 gives 0xC020, and 0xFF gives
        // 0xC1FE.
        auto video_address = static_cast<std::uint16_t>(0xC000 + 2 * data[size - 1]);
        // One signal of each kind, with operands from the middle byte, the last byte and the size;
        // HeadCopy gets the size negated.
        game_types::BossPlaneSignal const signals[] = {
            signal::KabukiDoor { static_cast<std::uint8_t>(size % 7), data[size - 1] },
            signal::HeadCopy { data[size / 2], data[size - 1], -static_cast<std::int32_t>(size) },
            signal::WordMap { 0x35A28 },
            signal::ByteMap { 0x35A28 },
            signal::PackedWordMap { 0x35A28 },
            signal::PlaneFill { data[size / 2], 3, video_address, 0 },
            signal::PlaneRestore { data[size / 2], 3, video_address },
            signal::ColumnScroll { data[size / 2], {}, {} },
            signal::LineScrollFill { data[size - 1], 255, data[size / 2], 0 },
        };
        for (game_types::BossPlaneSignal const& signal : signals)
            (void)stage::draw_boss_planes(*background, rom, signal);
    }
    (void)stage::write_final_boss_arena(stage_data, rom);
    // Seventeen edits, with y from -16 to 576 in steps of 37 and x three times y, so the first
    // falls at negative positions.
    for (std::int32_t y = -16; y < 600; y += 37)
        stage_data.edit_block(y * 3, y, 1);
    // Takes back every edit made in this run.
    stage_data.undo_edits();
    (void)effects;
    return 0;
}
