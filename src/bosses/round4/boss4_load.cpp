/*
 * Loads the round-4 boss's numbers from the ROM. Before reading an operand, most readers check
 * that the instruction words around it are the expected ones, so a ROM laid out differently fails
 * with a message instead of loading wrong numbers. Every read returns a Result, and TRY stops at
 * the first failure. load_boss4 gathers the parts, the effects, the splash, plume and smoke codes,
 * the shot tables and the sounds into one Boss4, and new_boss4_handler wraps that Boss4 in the
 * enemy handler.
 */
#include "bosses/round4/boss4.h"
#include "bosses/round4/code_operands.h"
#include "rom/reader.h"
#include "rom_regions/regions.h"
#include "sound_ids/sound_ids.h"

#include <fmt/format.h>

namespace quillon::bosses {

namespace {

using rom::RomBytes;

Result<std::int32_t> sword(RomBytes rom, std::uint64_t at) { return rom::read_signed_word(rom, at); }
// The upper byte of a word: 0x1234 gives 0x12.
Result<std::uint8_t> high_byte(RomBytes rom, std::uint64_t at)
{
    return static_cast<std::uint8_t>(TRY(rom::read_word(rom, at)) >> 8);
}
// A long read through the region reader, kept to 32 bits.
Result<std::uint32_t> pointer(RomBytes rom, std::uint64_t at)
{
    return static_cast<std::uint32_t>(TRY(rom_regions::read_pointer(rom, at)));
}
// The upper half of a long, as a signed value.
Result<std::int32_t> upper_half(RomBytes rom, std::uint64_t at)
{
    // The long is reinterpreted as int32 and shifted arithmetically, so the sign survives:
    // 0x00500000 gives 80 and 0xFFF00000 gives -16.
    return static_cast<std::int32_t>(static_cast<std::uint32_t>(TRY(rom::read_long_usize(rom, at)))) >> 16;
}

// Reads N words 2 bytes apart; the first failing read ends the whole read.
template <std::size_t N>
Result<std::array<std::uint16_t, N>> words(RomBytes rom, std::uint64_t at)
{
    std::array<std::uint16_t, N> out {};
    for (std::size_t i = 0; i < N; ++i)
        out[i] = TRY(rom::read_word(rom, at + 2 * i));
    return out;
}

template <std::size_t N>
Result<std::array<std::int32_t, N>> swords(RomBytes rom, std::uint64_t at)
{
    std::array<std::int32_t, N> out {};
    for (std::size_t i = 0; i < N; ++i)
        out[i] = TRY(sword(rom, at + 2 * i));
    return out;
}

// Checks each address against its expected word, with every check sharing the same name, and stops
// at the first mismatch.
Result<void> check_all(RomBytes rom, std::initializer_list<std::pair<std::uint64_t, std::uint16_t>> words,
                       std::string_view name)
{
    for (auto [at, expected] : words)
        TRY(check_code_word(rom, at, expected, name));
    return {};
}

// Like check_code_word, but the whole block shares one message (which may name the position).
Result<void> check_block(RomBytes rom, std::initializer_list<std::pair<std::uint64_t, std::uint16_t>> words,
                         std::string_view message_with_position)
{
    // The message is formatted at run time with the failing address as its only argument.
    for (auto [at, expected] : words)
        if (TRY(rom::read_word(rom, at)) != expected)
            return fail(fmt::format(fmt::runtime(message_with_position), at));
    return {};
}

// The two high bytes are read signed and the two low bytes unsigned: 0xF8100C20 gives -8, 16, 12,
// 32, in that order.
Box split_box(std::uint32_t v)
{
    return { static_cast<std::int8_t>(v >> 24), static_cast<std::int8_t>(v >> 16),
             static_cast<std::int32_t>(v >> 8 & 0xFF), static_cast<std::int32_t>(v & 0xFF) };
}

// Each axis long gives two signed high bytes and its low word.
Bob split_bob(std::uint32_t x, std::uint32_t y)
{
    return { static_cast<std::int8_t>(x >> 24),     static_cast<std::int8_t>(x >> 16),
             static_cast<std::int32_t>(x & 0xFFFF), static_cast<std::int8_t>(y >> 24),
             static_cast<std::int8_t>(y >> 16),     static_cast<std::int32_t>(y & 0xFFFF) };
}

} // namespace

Result<Boss4Effects> read_boss4_effects(RomBytes rom)
{
    using namespace op;
    // Each operand below sits 2 bytes after its checked opcode: the CMPI at 0x2DFB2 gives
    // min_timer at 0x2DFB4, and the ANDI at 0x2DFB8 gives the mask at 0x2DFBA.
    TRY(check_all(rom,
                  { { 0x2DFB2, CMPI_W_D0 },
                    { 0x2DFB8, ANDI_W_D0 },
                    { 0x2DFBE, MOVEQ_2B_D0 },
                    { 0x2DFCC, SUBI_W_D0 },
                    { 0x2DFD8, ADDQ_W_4_D0 },
                    { 0x2DFE4, ANDI_W_D0 },
                    { 0x2DFE8, ADDI_W_D0 },
                    { 0x2E004, MOVE_W_D16_A6 },
                    { 0x2E00A, MOVE_W_D16_A6 },
                    { 0x2E010, MOVE_W_D16_A6 },
                    { 0x2E01A, MOVE_W_D16_A6 } },
                  "Func_02DF86's steam"));
    if (TRY(rom::read_word(rom, 0x2E01C)) != 0x000C || TRY(rom::read_word(rom, 0x2E016)) != MOVE_W_D0_D16_A6)
        return fail("Func_02DF86's steam is not a routine-$0C orbit");
    TRY(check_all(rom, { { 0x2E06A, MOVEQ_0B_D1 }, { 0x2E072, ADDQ_W_8_A1 }, { 0x2E07A, MOVEQ_17_D1 } },
                  "the charge's flash"));
    TRY(check_code_word(rom, 0x2F094, LEA_ABS_A5, "Func_02F08E"));
    TRY(check_code_word(rom, 0x2E190, EORI_L_D5, "Func_02E106's cells"));
    // The bow wave's long is read before its own checks, but is used only at the end, through
    // split_box.
    auto const bow_wave = TRY(pointer(rom, 0x2FAC4));
    TRY(check_all(rom, { { 0x2FAC2, MOVE_L_D16_A0 }, { 0x2FAE2, SUBI_W_D0 } }, "the bow wave"));

    // All eight flash longs are read before the rest; a failure among them shows only afterwards.
    std::vector<Result<std::uint32_t>> flash_reads;
    // The pairs are 8 bytes apart: k = 0 reads 0x2E1B2 and 0x2E1B6, and k = 3 reads 0x2E1CA and
    // 0x2E1CE.
    for (std::size_t k = 0; k < 4; ++k) {
        auto const n = 8 * (k + 1);
        flash_reads.push_back(pointer(rom, 0x2E1AA + n));
        flash_reads.push_back(pointer(rom, 0x2E1AE + n));
    }

    Boss4Effects e;
    e.steam_gate.min_timer = TRY(sword(rom, 0x2DFB4));
    e.steam_gate.mask = TRY(sword(rom, 0x2DFBA));
    // The x operand is negated; the y is a fixed 4.
    e.steam_offset = { -TRY(sword(rom, 0x2DFCE)), 4 };
    e.steam_angle.random_mask = TRY(rom::read_word(rom, 0x2DFE6));
    e.steam_angle.base = TRY(rom::read_word(rom, 0x2DFEA));
    e.steam_radius_life.radius = TRY(sword(rom, 0x2E006));
    e.steam_radius_life.life = TRY(sword(rom, 0x2E00C));
    e.steam_mapping = TRY(rom::read_word(rom, 0x2E012));
    e.charge_colours = TRY(words<8>(rom, 0x2E1D2));
    e.charge_end_colours = TRY(words<4>(rom, 0x2E1E2));
    // The count is the low byte of the checked MOVEQ at 0x2E06A, plus one.
    e.charge_flash_count = static_cast<std::uint8_t>((TRY(rom::read_word(rom, 0x2E06A)) & 0xFF) + 1);
    e.band_address = static_cast<std::uint16_t>(TRY(pointer(rom, 0x2F096)));
    // The three band tiles are 6 bytes apart: 0x2E084, 0x2E08A and 0x2E090.
    for (std::size_t i = 0; i < 3; ++i)
        e.band_tiles[i] = TRY(pointer(rom, 0x2E084 + 6 * i));

    // The earliest failing flash read, if any, ends the load here.
    for (std::size_t k = 0; k < 4; ++k)
        e.flash_records[k] = { TRY(std::move(flash_reads[2 * k])), TRY(std::move(flash_reads[2 * k + 1])) };

    e.flash_mask = TRY(pointer(rom, 0x2E192));
    e.bow_wave_power = TRY(high_byte(rom, 0x2FACC));
    e.bow_wave_lifetime = TRY(rom::read_word(rom, 0x2FAD2));
    e.surge_carry_x = TRY(sword(rom, 0x2FAE4));
    e.bow_wave_box = split_box(bow_wave);
    return e;
}

Result<SplashCode> read_splash_code(RomBytes rom)
{
    using namespace op;
    // Every mismatch in the block reports its own address through the shared message.
    TRY(check_block(rom,
                    { { 0x2EEAE, CMPI_W_D0 },
                      { 0x2EEB4, CMPI_W_D0 },
                      { 0x2EEBE, ANDI_W_D0 },
                      { 0x2EEC4, MOVEQ_24_D0 },
                      { 0x2EEC6, BTST_D16_A0 },
                      { 0x2EEDE, MOVE_W_D16_A6 },
                      { 0x2EEE8, ANDI_W_D0 },
                      { 0x2EEFA, ANDI_W_D0 },
                      { 0x2EEFE, ADDI_W_D0 },
                      { 0x2EF06, MOVE_W_D16_A6 } },
                    "Func_02EE38's splash code differs at ${:05x}"));
    // Two literal operands must match as well as the opcodes.
    if (TRY(rom::read_word(rom, 0x2EEE0)) != 0x0010 || TRY(rom::read_word(rom, 0x2EECA)) != 0x003B)
        return fail("Func_02EE38 allocates another splash");
    auto const lsl = TRY(rom::read_word(rom, 0x2EEEC));
    if (!is_lsl_w_d0(lsl))
        return fail(fmt::format("${:04x} at $2EEEC is not lsl.w #n,d0", lsl));
    SplashCode s;
    s.min_y = TRY(sword(rom, 0x2EEB0));
    s.max_y = TRY(sword(rom, 0x2EEB6));
    s.period_mask = TRY(rom::read_word(rom, 0x2EEC0));
    // Only the low 4 bits of the BTST operand count: 19 gives bit 3, that is 0x0008.
    s.front_bit = static_cast<std::uint16_t>(1u << (TRY(rom::read_word(rom, 0x2EEC8)) & 15));
    s.x_step_mask = TRY(rom::read_word(rom, 0x2EEEA));
    // The shift count comes from the LSL word that was just checked.
    s.x_step_shift = quick_count(lsl);
    s.y_mask = TRY(sword(rom, 0x2EEFC));
    s.y_add = TRY(sword(rom, 0x2EF00));
    s.life = TRY(sword(rom, 0x2EF08));
    return s;
}

Result<PlumeCode> read_plume_code(RomBytes rom)
{
    using namespace op;
    TRY(check_block(rom,
                    { { 0x2E312, CMPI_W_D16_A0 },
                      { 0x2E31A, CMPI_W_D16_A0 },
                      { 0x2E326, ANDI_W_D0 },
                      { 0x2E33C, MOVEQ_24_D0 },
                      { 0x2E346, MOVE_W_D16_A6 },
                      { 0x2E352, ANDI_W_D0 },
                      { 0x2E35E, MOVE_W_D16_A6 } },
                    "Func_02E1EA's plume code differs at ${:05x}"));
    // The MOVEQ is checked so that its low byte, read as the sound, is an operand.
    if (!is_moveq_d0(TRY(rom::read_word(rom, 0x2E330))) || TRY(rom::read_word(rom, 0x2E348)) != 0x0008)
        return fail("Func_02E1EA allocates another splash");
    PlumeCode p;
    p.min_y = TRY(sword(rom, 0x2E314));
    p.min_timer = TRY(sword(rom, 0x2E31C));
    p.period_mask = TRY(sword(rom, 0x2E328));
    // The sound is the low byte of the MOVEQ at 0x2E330.
    p.sound = TRY(rom::read_byte(rom, 0x2E331));
    p.x_spread_mask = TRY(sword(rom, 0x2E354));
    p.column_y = TRY(sword(rom, 0x2E360));
    return p;
}

Result<SmokeDebrisCode> read_smoke_debris_code(RomBytes rom)
{
    using namespace op;
    TRY(check_block(
        rom,
        { { 0x2F3B4, MOVEQ_1E_D0 }, { 0x2F198, MOVEQ_2B_D0 }, { 0x2F3E8, MOVE_W_D16_A6 }, { 0x2E36E, SUBI_W_D16_A6 } },
        "Boss4's smoke and debris code differs"));
    SmokeDebrisCode s;
    s.smoke_mapping = TRY(rom::read_word(rom, 0x2F3F0));
    s.smoke_attr = TRY(rom::read_word(rom, 0x2F3D8));
    s.smoke_move = TRY(sword(rom, 0x2F3EA));
    s.smoke_gravity = TRY(rom::read_byte(rom, 0x2F3F5));
    s.cloud_mapping = TRY(rom::read_word(rom, 0x2F1AA));
    s.cloud_attr_base = TRY(rom::read_word(rom, 0x2F1BA));
    s.cloud_gravity = TRY(pointer(rom, 0x2F1DC));
    s.cloud_life = TRY(sword(rom, 0x2F1E4));
    s.plume_smoke_height = TRY(sword(rom, 0x2E370));
    return s;
}

Result<CramInstall> read_cram_install(RomBytes rom)
{
    // The count word's high byte must be 0x8A, and its low byte plus one gives the colour count.
    auto const count_word = TRY(rom::read_word(rom, 0x2DA2C));
    if ((count_word >> 8) != 0x8A || TRY(rom::read_word(rom, 0x2EF8A)) != op::LEA_PC_A0
        || TRY(rom::read_word(rom, 0x2EF98)) != op::MOVE_L_D16_A1)
        return fail("Func_02EF80 is not where Boss4 installs it");
    auto const displacement = TRY(sword(rom, 0x2EF8C));
    auto const command = TRY(pointer(rom, 0x2EF9A));
    if (!is_cram_write(command))
        return fail(fmt::format("${:08x} is not a CRAM write", command));
    CramInstall c;
    // The colours are PC-relative: the displacement counts from its own extension word at 0x2EF8C.
    c.colours = TRY(rom::read_words<16>(rom, static_cast<std::uint64_t>(0x2EF8C + displacement)));
    c.count = static_cast<std::uint16_t>((count_word & 0xFF) + 1);
    // Keeps the command's bits from 21 up, cut to 8 bits.
    c.line = static_cast<std::uint8_t>(command >> 21);
    return c;
}

// Ten signed words, 20 bytes in all, which is why read_gun_patterns steps 20 bytes per pattern.
Result<ShotPattern> read_shot_pattern(RomBytes rom, std::uint64_t position)
{
    auto const w = TRY(swords<10>(rom, position));
    return ShotPattern { w[0], w[1], w[2], w[3], w[4], w[5], w[6], w[7], w[8], w[9] };
}

Result<GunPatterns> read_gun_patterns(RomBytes rom, std::uint64_t position)
{
    GunPatterns patterns;
    for (std::size_t i = 0; i < patterns.size(); ++i)
        patterns[i] = TRY(read_shot_pattern(rom, position + 20 * i));
    return patterns;
}

Result<std::vector<SpritePiece>> read_piece_list(RomBytes rom, std::uint64_t position, std::uint16_t tile_base)
{
    // The leading word is the count minus one: 2 gives three 8-byte pieces, starting at position +
    // 2.
    std::uint64_t const n = TRY(rom::read_word(rom, position));
    std::vector<SpritePiece> pieces;
    for (std::uint64_t k = 0; k <= n; ++k) {
        auto const p = position + 2 + 8 * k;
        auto const attribute = TRY(rom::read_word(rom, p));
        auto const size = static_cast<std::uint8_t>(TRY(rom::read_word(rom, p + 2)) & 0xFF);
        SpritePiece piece;
        piece.dx = TRY(sword(rom, p + 4));
        piece.dy = TRY(sword(rom, p + 6));
        // The top 5 attribute bits are kept as flags. The low 11 bits plus the tile base give the
        // tile, wrapping at 16 bits.
        piece.flags = attribute & 0xF800;
        piece.tile = static_cast<std::uint16_t>((attribute & 0x7FF) + tile_base);
        piece.size = size;
        pieces.push_back(piece);
    }
    return pieces;
}

namespace {

Result<Offset> read_offset_pair(RomBytes rom, std::uint64_t at)
{
    auto const x = TRY(sword(rom, at));
    return Offset { x, TRY(sword(rom, at + 2)) };
}

} // namespace

Result<Pose> read_offset_list(RomBytes rom, std::uint64_t position)
{
    // The same count-minus-one header, followed by 4-byte x,y pairs.
    std::uint64_t const n = TRY(rom::read_word(rom, position));
    Pose pose;
    for (std::uint64_t k = 0; k <= n; ++k)
        pose.push_back(TRY(read_offset_pair(rom, position + 2 + 4 * k)));
    return pose;
}

Result<Boss4Parts> build_boss4_parts(RomBytes rom)
{
    // Checks the ADDI whose operand, at 0x2F04C, is the tile base given to both piece lists.
    if (TRY(rom::read_word(rom, 0x2F04A)) != op::ADDI_W_D1 || TRY(rom::read_word(rom, 0x2FCFA)) != op::JMP_PC_INDEX)
        return fail("Func_02F022 is not where Boss4 builds its parts");
    auto const tile_base = TRY(rom::read_word(rom, 0x2F04C));
    Boss4Parts p;
    p.flame_attributes = TRY(words<8>(rom, 0x303AE));
    // Read early but used at the end: its high byte is the claw's half width and its low byte the
    // half height.
    auto const contact_size = TRY(rom::read_word(rom, 0x2FFCA));
    p.hull_pieces = TRY(read_piece_list(rom, 0x2DC9C, tile_base));
    p.wreck_pieces = TRY(read_piece_list(rom, 0x2E376, tile_base));
    p.gun_health = TRY(sword(rom, 0x2FE6C));

    // Four fixed pairs with no count word in front.
    for (std::uint64_t k = 0; k < 4; ++k)
        p.pose_regroup.push_back(TRY(read_offset_pair(rom, 0x2E52A + 4 * k)));
    for (auto [pose, at] : { std::pair { &p.pose_gun_low, 0x2E5F6 },
                             { &p.pose_gun_high, 0x2E71E },
                             { &p.pose_gun_high_broken, 0x2E728 },
                             { &p.pose_sink, 0x2E82E },
                             { &p.pose_sink_broken, 0x2E838 },
                             { &p.pose_ram_ready, 0x2EA54 },
                             { &p.pose_claw, 0x2EAB6 },
                             { &p.pose_ram, 0x2EAF8 } })
        *pose = TRY(read_offset_list(rom, static_cast<std::uint64_t>(at)));

    p.claw_drop_0 = { TRY(sword(rom, 0x2E404)), TRY(rom::read_word(rom, 0x2E40C)) };
    p.claw_drop_1 = { TRY(sword(rom, 0x2E472)), TRY(rom::read_word(rom, 0x2E47A)) };
    p.claw_hold = TRY(sword(rom, 0x30040));
    auto const reach_x = TRY(sword(rom, 0x3004A));
    // The reach's x is negated; its y is a MOVEQ operand.
    p.claw_reach = { -reach_x, TRY(read_moveq_operand(rom, 0x30050)) };
    // Widened before adding one, so the operand plus one cannot wrap.
    p.chain_links = std::int64_t { TRY(read_moveq_operand(rom, 0x3005C)) } + 1;
    p.chain_tile = TRY(rom::read_word(rom, 0x3007C));
    p.claw_open_tile = TRY(rom::read_word(rom, 0x30280));
    p.claw_return_x = TRY(upper_half(rom, 0x3018A));
    p.chain_anchor.first = TRY(upper_half(rom, 0x30106));
    p.chain_anchor.second = TRY(upper_half(rom, 0x3010C));
    p.claw_return_x_16 = TRY(upper_half(rom, 0x30134));
    p.spray_band.top = TRY(sword(rom, 0x30240));
    p.spray_band.bottom = TRY(sword(rom, 0x30248));
    p.spray_y_life.y = TRY(sword(rom, 0x30272));
    p.spray_y_life.life = TRY(sword(rom, 0x30278));
    p.debris_vx = static_cast<std::int32_t>(TRY(rom::read_long_usize(rom, 0x2FE8E)));
    p.debris_gravity = TRY(sword(rom, 0x2FE96));
    p.sink_line = TRY(sword(rom, 0x2FEAE));
    p.debris_tile = TRY(rom::read_word(rom, 0x2FF3E));
    p.debris.life = TRY(sword(rom, 0x2FF8E));
    p.debris.ay = static_cast<std::int32_t>(TRY(rom::read_long_usize(rom, 0x2FF86)));
    p.debris.vx_base = TRY(read_quick_count(rom, 0x2FF5E));
    p.debris.vy_base = TRY(read_quick_count(rom, 0x2FF7C));
    p.debris.pickup_kind = static_cast<std::uint8_t>(TRY(read_moveq_operand(rom, 0x2F406)));
    p.debris.pickup_x = TRY(sword(rom, 0x2F40A));
    p.debris.pickup_y = TRY(sword(rom, 0x2F40E));
    // The signed word moved into the upper half: 3 becomes 0x30000 and -1 becomes -0x10000.
    p.debris.pickup_value = static_cast<std::int32_t>(static_cast<std::uint32_t>(TRY(sword(rom, 0x36208))) << 16);
    p.flame_tile = TRY(rom::read_word(rom, 0x303A6));
    // The four burn calls are 14 bytes apart, from 0x2F2C8 to 0x2F2EE.
    for (std::size_t k = 0; k < 4; ++k)
        p.burn_steps[k] = TRY(read_burn_call(rom, 0x2F2C8 + 14 * k));
    p.burn_sound = static_cast<std::uint8_t>(TRY(read_moveq_operand(rom, 0x2F30C)));
    p.bow_recoil = TRY(read_quick_count(rom, 0x2DD8C));
    p.gun_recoil.first = TRY(sword(rom, 0x2E658));
    p.gun_recoil.second = -TRY(sword(rom, 0x2E65E));

    if (TRY(rom::read_word(rom, 0x2FFDA)) != op::MOVE_B_D16_A3)
        return fail("Func_02FFBA writes no contact damage");
    p.contact_damage = static_cast<std::uint8_t>(TRY(rom::read_word(rom, 0x2FFDC)) & 0xFF);

    p.cannon_out_x = TRY(read_moveq_operand(rom, 0x2DF92));
    p.cannon_in_x = TRY(read_moveq_operand(rom, 0x2E122));
    auto const tiles_low = TRY(rom::read_word(rom, 0x2E03A));
    auto const tiles_high = TRY(rom::read_word(rom, 0x2E04E));
    // The high word comes from 0x2E04E and the low word from 0x2E03A. The charge shows the low
    // word at timer 8 and the high word at timer 4.
    p.part3_tiles = std::uint32_t { tiles_high } << 16 | tiles_low;
    p.part3_dy = TRY(sword(rom, 0x2E040));
    p.part3_dy_end = TRY(sword(rom, 0x2E0AA));
    p.claw_sound = static_cast<std::uint8_t>(TRY(read_moveq_operand(rom, 0x2EA88)));
    p.claw_splash_offset.first = TRY(read_moveq_operand(rom, 0x300AE));
    p.claw_splash_offset.second = TRY(read_moveq_operand(rom, 0x300B8));
    p.claw_contact_size = { contact_size >> 8, contact_size & 0xFF };
    return p;
}

Result<Boss4> load_boss4(RomBytes rom)
{
    Boss4 b;
    // The bobs are read as raw longs here and split near the end of the load.
    auto const hull_bob_x = TRY(pointer(rom, 0x2DC6A));
    auto const hull_bob_y = TRY(pointer(rom, 0x2DC72));
    auto const wreck_bob_x = TRY(pointer(rom, 0x2E266));
    auto const wreck_bob_y = TRY(pointer(rom, 0x2E26E));
    // Each surge shot is six signed words, 12 bytes.
    for (std::size_t i = 0; i < b.surge_shots.size(); ++i) {
        auto const w = TRY(swords<6>(rom, 0x2FC4A + 12 * i));
        b.surge_shots[i] = SurgeShot { w[0], w[1], w[2], w[3], w[4], w[5] };
    }
    b.shell_mappings = TRY(words<16>(rom, 0x2F8E2));
    b.shell_attributes = TRY(words<4>(rom, 0x2F8DA));
    if (TRY(rom::read_word(rom, 0x2E4E6)) != op::MOVE_W_D16_A1 || !is_moveq_d0(TRY(rom::read_word(rom, 0x2E058))))
        return fail("Boss4's intro hand-over or charge end moved");
    b.parts = TRY(build_boss4_parts(rom));
    b.effects = TRY(read_boss4_effects(rom));

    b.claw_health = TRY(sword(rom, 0x2E4E8));
    b.regroup_sound = TRY(rom::read_byte(rom, 0x2E4FF));
    b.muzzle_flash.mapping = TRY(rom::read_word(rom, 0x2DDDA));
    b.muzzle_flash.x = -TRY(sword(rom, 0x2DDEA));
    b.muzzle_flash.y = -TRY(sword(rom, 0x2DDF6));
    b.wake_pickup.kind = TRY(rom::read_byte(rom, 0x2EF51));
    b.wake_pickup.x = TRY(sword(rom, 0x2EF54));
    for (std::size_t i = 0; i < 4; ++i)
        b.wake_pickup.ys[i] = TRY(sword(rom, 0x2EF78 + 2 * i));
    b.charge_end_sound = TRY(rom::read_byte(rom, 0x2E059));

    b.cram_install = TRY(read_cram_install(rom));
    b.hull_colours = TRY(words<12>(rom, 0x42122));
    std::uint64_t const line = TRY(rom::read_byte(rom, 0x4320F));
    b.hull_line_1 = TRY(rom::read_words<16>(rom, 0x42062 + 32 * line));

    b.wake_spray = TRY(read_splash_code(rom));
    b.plume = TRY(read_plume_code(rom));
    b.smoke = TRY(read_smoke_debris_code(rom));

    b.hull_bob = split_bob(hull_bob_x, hull_bob_y);
    b.wreck_bob = split_bob(wreck_bob_x, wreck_bob_y);
    b.hull_box = split_box(TRY(pointer(rom, 0x2DC56)));
    b.wreck_box = split_box(TRY(pointer(rom, 0x2E252)));
    // Index 0 is the hull's damage and index 1 the wreck's, as hull_contact picks them.
    b.contact_damages = { TRY(rom::read_byte(rom, 0x2F22F)), TRY(rom::read_byte(rom, 0x2F237)) };
    b.hull_scroll_offset = TRY(read_hull_offsets(rom, HULL_PLANE_CODE));
    b.wreck_scroll_offset = TRY(read_hull_offsets(rom, WRECK_PLANE_CODE));

    b.hull_anchor.first = TRY(sword(rom, 0x2DC5E));
    b.hull_anchor.second = TRY(sword(rom, 0x2DC64));
    b.wreck_anchor.first = TRY(sword(rom, 0x2E25A));
    b.wreck_anchor.second = TRY(sword(rom, 0x2E260));
    b.hull_health = TRY(rom::read_byte(rom, 0x2DC83));
    b.core_health = TRY(rom::read_byte(rom, 0x2E277));
    b.intro_ticks = TRY(sword(rom, 0x2DC7A));
    b.start_sound = TRY(rom::read_byte(rom, 0x2DC8B));
    b.bow_shell.mapping = TRY(rom::read_word(rom, 0x2F6D6));
    b.bow_shell.x_step = TRY(sword(rom, 0x2F6F4));
    b.bow_shell.power = TRY(high_byte(rom, 0x2F6EE));
    b.mortar.mapping = TRY(rom::read_word(rom, 0x2FA14));
    b.mortar.dx = -TRY(sword(rom, 0x2FA1E));
    b.mortar.dy = TRY(sword(rom, 0x2FA24));
    b.mortar.x_step = TRY(sword(rom, 0x2FA2A));
    b.mortar.vy = TRY(sword(rom, 0x2FA30));
    b.mortar.power = TRY(high_byte(rom, 0x2FA3A));
    b.bomb.mapping = TRY(rom::read_word(rom, 0x2F976));
    b.bomb.gravity = TRY(sword(rom, 0x2F986));
    b.bomb.power = TRY(high_byte(rom, 0x2F98C));
    b.surge_mapping = TRY(rom::read_word(rom, 0x2FBA8));
    b.ember_mappings = TRY(words<14>(rom, 0x2FB70));
    // The three tables of gun patterns, at fixed addresses.
    for (std::size_t g = 0; g < 3; ++g)
        b.gun_patterns[g] = TRY(read_gun_patterns(rom, std::array<std::uint64_t, 3> { 0x2DE78, 0x2E776, 0x2E888 }[g]));
    b.shell_power = TRY(high_byte(rom, 0x2F79C));
    b.wave_flash_mapping = TRY(rom::read_word(rom, 0x2EB8C));
    // This sound goes through the sound table lookup; the sounds below are raw bytes.
    b.ready_sound = TRY(sound_ids::lookup_sound_row(rom, sound_ids::SoundTable::Voice, 0x2E451));
    for (auto [sound, at] : { std::pair { &b.bow_sound, 0x2DD9B },
                              { &b.gun_sound, 0x2F0FB },
                              { &b.mortar_sound, 0x2E667 },
                              { &b.bomb_sound, 0x2E91D },
                              { &b.surge_shot_sound, 0x2FB91 },
                              { &b.surge_sound, 0x2EC97 },
                              { &b.wave_sound, 0x2EB2D },
                              { &b.wreck_smoke_sound, 0x2E2D9 },
                              { &b.sinking_sound, 0x2ED77 },
                              { &b.lunge_sound, 0x2DE41 },
                              { &b.charge_sound, 0x2DF69 } })
        *sound = TRY(rom::read_byte(rom, static_cast<std::uint64_t>(at)));
    return b;
}

Result<std::shared_ptr<enemies::EnemyHandler const>> new_boss4_handler(RomBytes rom)
{
    // The loaded Boss4 moves into the handler, and any load failure is returned instead.
    return std::shared_ptr<enemies::EnemyHandler const>(std::make_shared<Boss4Handler>(TRY(load_boss4(rom))));
}

} // namespace quillon::bosses
