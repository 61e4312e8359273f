/*
 * Turns a substage's plane B routine address into a PlaneBPlan by matching known routine addresses
 * and reading the operands of that routine's setup instructions at fixed code positions. Each
 * operand read first checks the instruction word: a LEA absolute long, a MOVE.L immediate to D0 or
 * a MOVE.W immediate to a data register. An unexpected instruction fails the whole classification
 * instead of yielding a wrong address. The maps come from the routine switch; the layout pattern
 * and overlays depend on round, substage, part and bit 4 of the mode flags.
 */
#include "stage/plane_b.h"

#include "rom/reader.h"
#include "rom/decompress.h"
#include "rom_regions/regions.h"

#include <fmt/format.h>

namespace quillon::stage {

Result<std::uint64_t> read_setup_pointer(rom::RomBytes rom, std::uint64_t position)
{
    std::uint16_t word = TRY(rom::read_word(rom, position));
    if (word != LEA_A0 && word != LEA_A1 && word != LEA_A2 && word != LEA_A6)
        return fail(fmt::format("unexpected setup instruction at ${:06x}", position));
    // The absolute address follows the 2-byte opcode.
    return rom_regions::read_pointer(rom, position + 2);
}

Result<OverlayRecord> read_overlay_record(rom::RomBytes rom, std::uint64_t source,
                                          std::vector<std::uint64_t> const& long_moves,
                                          std::array<std::uint64_t, 3> const& word_moves)
{
    OverlayRecord record;
    for (std::uint64_t position : long_moves) {
        // Each MOVE.L immediate is a video write command, stored as the decoded video address.
        if (TRY(rom::read_word(rom, position)) != MOVE_L_D0)
            return fail(fmt::format("unexpected overlay instruction at ${:06x}", position));
        record.addresses.push_back(
            video_address(static_cast<std::uint32_t>(TRY(rom_regions::read_pointer(rom, position + 2)))));
    }
    record.source = TRY(read_setup_pointer(rom, source));
    std::array<std::uint16_t, 3> operands {};
    for (std::size_t i = 0; i < 3; ++i) {
        // is_word_move masks out the destination register bits, so a word immediate moved to any
        // data register passes.
        if (!is_word_move(TRY(rom::read_word(rom, word_moves[i]))))
            return fail(fmt::format("unexpected setup instruction at ${:06x}", word_moves[i]));
        operands[i] = TRY(rom::read_word(rom, word_moves[i] + 2));
    }
    record.attribute = operands[0];
    // The width and height operands are one less than the size, so operands 0x13 and 0x03 give 20
    // by 4 cells.
    record.width = operands[1] + 1u;
    record.height = operands[2] + 1u;
    return record;
}

// Maps are appended in list order. The first failing read returns the error.
static Result<void> add_maps(rom::RomBytes rom, PlaneBPlan& plan, std::initializer_list<MapRef> setups)
{
    for (auto const& setup : setups)
        plan.maps.push_back({ TRY(read_setup_pointer(rom, setup.header)), setup.kind });
    return {};
}

Result<PlaneBPlan> classify_plane_b_routine(rom::RomBytes rom, StageId stage, std::uint16_t mode_flags)
{
    std::uint64_t r = stage.round_index(), s = stage.substage_index();
    std::uint8_t p = stage.part;
    std::uint16_t routine = TRY(rom::read_word(rom, PLANE_B_ROUTINES + 8 * r + 2 * s));
    PlaneBPlan plan;
    using enum MapSource;
    switch (routine) {
    case 0x1AB2: plan.note = "boss code draws plane B"; break;
    case 0x319A: plan.note = "procedural boss backdrop"; break;
    case 0x326C: plan.note = "plane B cleared"; break;
    // The LEA at 0x3000 loads a pointer table of 16 bytes per round and 4 per substage, so round 2
    // substage 3 reads table + 16 + 8.
    case 0x303C: {
        std::uint64_t table = TRY(read_setup_pointer(rom, 0x3000));
        plan.maps.push_back({ TRY(rom_regions::read_pointer(rom, table + 16 * r + 4 * s)), Compressed });
        break;
    }
    // Part 0 reads the setup at 0x3114; any other part reads 0x3120.
    case 0x310C: TRY(add_maps(rom, plan, { { p != 0 ? 0x3120u : 0x3114u, Compressed } })); break;
    case 0x32B2: {
        std::uint64_t table = TRY(read_setup_pointer(rom, 0x32B2));
        // Here the table is indexed by part, 4 bytes per pointer, and the map's cells sit behind
        // one more pointer.
        plan.maps.push_back({ TRY(rom_regions::read_pointer(rom, table + 4u * p)), Indirect });
        break;
    }
    case 0x30F4: TRY(add_maps(rom, plan, { { 0x30F4, Compressed }, { 0x3100, Compressed } })); break;
    case 0x312C: TRY(add_maps(rom, plan, { { 0x312C, Raw }, { 0x3140, Compressed } })); break;
    case 0x3272: TRY(add_maps(rom, plan, { { 0x3272, Compressed }, { 0x327E, Raw } })); break;
    case 0x3292: TRY(add_maps(rom, plan, { { 0x3292, Raw }, { 0x32A6, Compressed } })); break;
    case 0x32E6: TRY(add_maps(rom, plan, { { 0x32E6, Compressed } })); break;
    default: return fail(fmt::format("unknown plane B routine ${:04x}", routine));
    }

    // Bit 4 enables only the overlays below; the layout pattern does not depend on it.
    bool overlay_flag = mode_flags & 0x10;
    // Indices 1 and 3 are rounds 2 and 4; every other round gets no pattern and no overlays.
    if (r == 1) {
        if (s == 0)
            plan.pattern = LayoutPattern { TRY(read_setup_pointer(rom, 0x2D3E)), 16 };
        if (overlay_flag) {
            plan.overlays.push_back(TRY(read_overlay_record(rom, 0x2EA0, { 0x2EB2 }, { 0x2EB8, 0x2EBC, 0x2EC0 })));
            plan.overlays.push_back(
                TRY(read_overlay_record(rom, 0x2ED0, { 0x2EE2, 0x2EEC, 0x2EF6, 0x2F00 }, { 0x2F06, 0x2F0A, 0x2F0E })));
        }
    } else if (r == 3) {
        if (s == 0)
            plan.pattern = LayoutPattern { TRY(read_setup_pointer(rom, 0x2D48)), 16 };
        else if (s == 2)
            plan.pattern = LayoutPattern { TRY(read_setup_pointer(rom, 0x2D7A)), 32 };
        // Part 2 never gets this overlay, even with bit 4 set.
        if (p != 2 && overlay_flag)
            plan.overlays.push_back(
                TRY(read_overlay_record(rom, 0x2F30, { 0x2F42, 0x2F4C }, { 0x2F52, 0x2F56, 0x2F5A })));
    }
    return plan;
}

} // namespace quillon::stage
