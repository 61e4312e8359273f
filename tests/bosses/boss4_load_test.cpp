/*
 * Checks the round-4 boss loader against hand-built ROM words and the default fixture. The operand
 * readers are tested first on tiny images. Then every instruction word the loader checks is broken
 * in turn, to pin down each failure message and the order of the checks. Last, the record loaded
 * from the fixture is compared field by field, and patched operands are used to probe sign, count
 * and wrap-around edge cases.
 */
#include "bosses/round4/boss4.h"
#include "bosses/round4/code_operands.h"
#include "bosses/factory.h"
#include "fixture/boss4_data.h"
#include "fixture/default_fixture.h"
#include "fixture/variant.h"
#include "sound_ids/sound_ids.h"
#include "support/bytes.h"

#include <gtest/gtest.h>

namespace quillon::bosses::boss4_load_cases {
namespace {

namespace data = fixture::boss4_data;
using data::CodeCheck;
using fixture::Variant;

// Builds a zero-filled image just large enough to hold the words, with the first word at `at` and
// the rest 2 bytes apart. Everything below `at` stays zero.
rom::RomImage words_at(std::uint64_t at, std::initializer_list<std::uint16_t> words)
{
    rom::RomImage image(at + 2 * words.size(), 0);
    for (auto w : words) {
        test_support::put_word(image, at, w);
        at += 2;
    }
    return image;
}

// Loads from the default fixture. If loading fails it records a test failure and returns a default
// Boss4, so the following field checks fail rather than dereference an empty result.
Boss4 fixture_boss4()
{
    auto loaded = load_boss4(fixture::default_fixture());
    EXPECT_TRUE(loaded) << loaded.error();
    return loaded ? *loaded : Boss4 {};
}

TEST(CodeOperands, ReadWhatTheInstructionHolds)
{
    // The moveq operand is the low byte, sign-extended: 0xF0 gives -16 and 0x12 gives 18.
    EXPECT_EQ(*read_moveq_operand(words_at(0x30050, { 0x70F0 }), 0x30050), -16);
    EXPECT_EQ(*read_moveq_operand(words_at(0x30050, { 0x7012 }), 0x30050), 18);
    EXPECT_EQ(*read_moveq_operand(words_at(0x30050, { 0x720B }), 0x30050), 11); // any data register
    // Bit 8 is set in 0x7180, so the word is not a moveq and the reader reports it with both the
    // word and its address.
    EXPECT_EQ(read_moveq_operand(words_at(0x30050, { 0x7180 }), 0x30050).error(), "$7180 at $30050 is not moveq");
    // Only the count field counts, and 0 stands for 8.
    EXPECT_EQ(*read_quick_count(words_at(0x100, { 0xE148 }), 0x100), 8);
    EXPECT_EQ(*read_quick_count(words_at(0x100, { 0x5840 }), 0x100), 4);
    EXPECT_EQ(*read_quick_count(words_at(0x100, { 0x5E00 }), 0x100), 7);
    // Unlike the operand reader above, this accepts only D0, so 0x720B, which targets another
    // register, is rejected.
    EXPECT_TRUE(is_moveq_d0(0x70FE));
    EXPECT_FALSE(is_moveq_d0(0x720B));
}

TEST(CodeOperands, BurnCallsAndHullOffsets)
{
    // LEA (d16,PC),A1 eight bytes before the CMPI; the target counts from the extension word.
    auto const call = read_burn_call(words_at(0x2F2C0, { 0x43FA, 0xFFF0, 0, 0, 0x0C40, 0xFFFC }), 0x2F2C8);
    ASSERT_TRUE(call) << call.error();
    EXPECT_EQ(*call, std::make_pair(-4, 0x2F2C2 - 16));
    // 0x41FA loads a different address register than 0x43FA, so the same layout is rejected.
    EXPECT_EQ(read_burn_call(words_at(0x2F2C0, { 0x41FA, 0xFFF0, 0, 0, 0x0C40, 4 }), 0x2F2C8).error(),
              "no Func_02F2A2 burn at $2f2c8");

    // The reader is given 0x2DC18 but finds the MOVE.L at 0x2DC32, and the error below names that
    // address too. The two offsets come from the signed immediate words 0xFFA0 (-96) and 0x00BF
    // (191). The trailing 0x0040 is the destination the reader requires.
    auto const offsets = read_hull_offsets(words_at(0x2DC32, { 0x217C, 0xFFA0, 0x00BF, 0x0040 }), 0x2DC18);
    ASSERT_TRUE(offsets) << offsets.error();
    EXPECT_EQ(*offsets, std::make_pair(-96, 191));
    // The opcode matches but the MOVE.L writes elsewhere.
    EXPECT_EQ(read_hull_offsets(words_at(0x2DC32, { 0x217C, 0, 0, 0x0044 }), 0x2DC18).error(),
              "no hull offsets at $02dc32");

    // A word that differs from the expected one fails with the caller's label and the address in
    // lower-case hex.
    EXPECT_EQ(check_code_word(words_at(0x2DFB2, { 0x0C41 }), 0x2DFB2, 0x0C40, "Func_02DF86's steam").error(),
              "Func_02DF86's steam differs at $2dfb2");
    // The image ends at 0x2DFB2, so the word there cannot be read, and a truncation error takes
    // the place of the label message.
    EXPECT_EQ(check_code_word(words_at(0x2DFB0, {}), 0x2DFB2, 0x0C40, "Func_02DF86's steam").error(),
              "truncated ROM word at $02dfb2");
}

// Every instruction word the loader checks before it takes an operand, with the
// message that a wrong word there gives; the fixture passes all of them.
TEST(Boss4Loader, EveryCheckedWordFailsWithItsMessage)
{
    // Each entry holds an address, a word that breaks the check there, and the exact message
    // expected. Several addresses share one message when a single check covers a group of words.
    std::vector<CodeCheck> const checks = {
        { 0x2E4E6, 0x317C, "Boss4's intro hand-over or charge end moved" },
        { 0x2E058, 0x7204, "Boss4's intro hand-over or charge end moved" },
        { 0x2F04A, 0x0640, "Func_02F022 is not where Boss4 builds its parts" },
        { 0x2FCFA, 0x4EF9, "Func_02F022 is not where Boss4 builds its parts" },
        { 0x30050, 0x7118, "$7118 at $30050 is not moveq" },
        { 0x3005C, 0x4E71, "$4e71 at $3005c is not moveq" },
        { 0x2F406, 0x7105, "$7105 at $2f406 is not moveq" },
        { 0x2F2C0, 0x41FA, "no Func_02F2A2 burn at $2f2c8" },
        { 0x2F2C8, 0x0C41, "no Func_02F2A2 burn at $2f2c8" },
        { 0x2F2CE, 0x41FA, "no Func_02F2A2 burn at $2f2d6" },
        { 0x2F2D6, 0x0C68, "no Func_02F2A2 burn at $2f2d6" },
        { 0x2F2DC, 0x4E71, "no Func_02F2A2 burn at $2f2e4" },
        { 0x2F2E4, 0x4E71, "no Func_02F2A2 burn at $2f2e4" },
        { 0x2F2EA, 0x4E71, "no Func_02F2A2 burn at $2f2f2" },
        { 0x2F2F2, 0x4E71, "no Func_02F2A2 burn at $2f2f2" },
        { 0x2F30C, 0x4E71, "$4e71 at $2f30c is not moveq" },
        { 0x2FFDA, 0x377C, "Func_02FFBA writes no contact damage" },
        { 0x2DF92, 0x3018, "$3018 at $2df92 is not moveq" },
        { 0x2E122, 0x4E71, "$4e71 at $2e122 is not moveq" },
        { 0x2EA88, 0x4E71, "$4e71 at $2ea88 is not moveq" },
        { 0x300AE, 0x4E71, "$4e71 at $300ae is not moveq" },
        { 0x300B8, 0x4E71, "$4e71 at $300b8 is not moveq" },
        { 0x2DFB2, 0x0C41, "Func_02DF86's steam differs at $2dfb2" },
        { 0x2DFB8, 0x0241, "Func_02DF86's steam differs at $2dfb8" },
        { 0x2DFBE, 0x702C, "Func_02DF86's steam differs at $2dfbe" },
        { 0x2DFCC, 0x0441, "Func_02DF86's steam differs at $2dfcc" },
        { 0x2DFD8, 0x5841, "Func_02DF86's steam differs at $2dfd8" },
        { 0x2DFE4, 0x0241, "Func_02DF86's steam differs at $2dfe4" },
        { 0x2DFE8, 0x0641, "Func_02DF86's steam differs at $2dfe8" },
        { 0x2E004, 0x3D7D, "Func_02DF86's steam differs at $2e004" },
        { 0x2E00A, 0x3D7D, "Func_02DF86's steam differs at $2e00a" },
        { 0x2E010, 0x3D7D, "Func_02DF86's steam differs at $2e010" },
        { 0x2E01A, 0x3D7D, "Func_02DF86's steam differs at $2e01a" },
        { 0x2E01C, 0x000D, "Func_02DF86's steam is not a routine-$0C orbit" },
        { 0x2E016, 0x3D41, "Func_02DF86's steam is not a routine-$0C orbit" },
        { 0x2E06A, 0x720C, "the charge's flash differs at $2e06a" },
        { 0x2E072, 0x5048, "the charge's flash differs at $2e072" },
        { 0x2E07A, 0x7218, "the charge's flash differs at $2e07a" },
        { 0x2F094, 0x4BF8, "Func_02F08E differs at $2f094" },
        { 0x2E190, 0x0A84, "Func_02E106's cells differs at $2e190" },
        { 0x2FAC2, 0x237C, "the bow wave differs at $2fac2" },
        { 0x2FAE2, 0x0441, "the bow wave differs at $2fae2" },
        { 0x2EEAE, 0x0C41, "Func_02EE38's splash code differs at $2eeae" },
        { 0x2EEB4, 0x0C41, "Func_02EE38's splash code differs at $2eeb4" },
        { 0x2EEBE, 0x0241, "Func_02EE38's splash code differs at $2eebe" },
        { 0x2EEC4, 0x7025, "Func_02EE38's splash code differs at $2eec4" },
        { 0x2EEC6, 0x0829, "Func_02EE38's splash code differs at $2eec6" },
        { 0x2EEDE, 0x3D7D, "Func_02EE38's splash code differs at $2eede" },
        { 0x2EEE8, 0x0241, "Func_02EE38's splash code differs at $2eee8" },
        { 0x2EEFA, 0x0241, "Func_02EE38's splash code differs at $2eefa" },
        { 0x2EEFE, 0x0641, "Func_02EE38's splash code differs at $2eefe" },
        { 0x2EF06, 0x3D7D, "Func_02EE38's splash code differs at $2ef06" },
        { 0x2EEE0, 0x0012, "Func_02EE38 allocates another splash" },
        { 0x2EECA, 0x003C, "Func_02EE38 allocates another splash" },
        { 0x2EEEC, 0xE949, "$e949 at $2EEEC is not lsl.w #n,d0" },
        { 0x2E312, 0x0C69, "Func_02E1EA's plume code differs at $2e312" },
        { 0x2E31A, 0x0C69, "Func_02E1EA's plume code differs at $2e31a" },
        { 0x2E326, 0x0241, "Func_02E1EA's plume code differs at $2e326" },
        { 0x2E33C, 0x7025, "Func_02E1EA's plume code differs at $2e33c" },
        { 0x2E346, 0x3D7D, "Func_02E1EA's plume code differs at $2e346" },
        { 0x2E352, 0x0241, "Func_02E1EA's plume code differs at $2e352" },
        { 0x2E35E, 0x3D7D, "Func_02E1EA's plume code differs at $2e35e" },
        { 0x2E330, 0x7208, "Func_02E1EA allocates another splash" },
        { 0x2E348, 0x0009, "Func_02E1EA allocates another splash" },
        { 0x2F3B4, 0x701F, "Boss4's smoke and debris code differs" },
        { 0x2F198, 0x702C, "Boss4's smoke and debris code differs" },
        { 0x2F3E8, 0x3D7D, "Boss4's smoke and debris code differs" },
        { 0x2E36E, 0x046F, "Boss4's smoke and debris code differs" },
        { 0x2DA2C, 0x8B0F, "Func_02EF80 is not where Boss4 installs it" },
        { 0x2EF8A, 0x43FA, "Func_02EF80 is not where Boss4 installs it" },
        { 0x2EF98, 0x217C, "Func_02EF80 is not where Boss4 installs it" },
        { 0x2EF9A, 0x4060, "$40600000 is not a CRAM write" },
        { 0x2DC32, 0x237C, "no hull offsets at $02dc32" },
        { 0x2DC38, 0x0044, "no hull offsets at $02dc32" },
        { 0x2E226, 0x237C, "no hull offsets at $02e226" },
        { 0x2E22C, 0x0000, "no hull offsets at $02e226" },
    };
    // Guards the loop below: if the fixture itself failed, every variant would fail for the wrong
    // reason.
    ASSERT_TRUE(load_boss4(fixture::default_fixture()));
    for (auto const& c : checks) {
        // Each variant carries one replaced word. The address is streamed with every assertion so
        // a failing entry can be identified.
        auto const loaded = load_boss4(Variant {}.word(c.at, c.wrong));
        ASSERT_FALSE(loaded) << fmt::format("${:05x}", c.at);
        EXPECT_EQ(loaded.error(), c.message) << fmt::format("${:05x}", c.at);
    }
    // The factory passes the message on as it stands.
    EXPECT_EQ(boss_handler_for_round(Variant {}.word(0x2DFD8, 0), { 4, 3, 1 }, 3).error(),
              "Func_02DF86's steam differs at $2dfd8");
}

TEST(Boss4Loader, OrderOfTheChecks)
{
    // The hand-over check comes before the parts builder, whose jump table comes before its reads.
    EXPECT_EQ(load_boss4(Variant {}.word(0x2E058, 0x7204).word(0x2F04A, 0)).error(),
              "Boss4's intro hand-over or charge end moved");
    // With the jump-table word broken, the later patch and the cut of the image at 0x303AF are
    // never reached.
    EXPECT_EQ(load_boss4(Variant {}.word(0x2FCFA, 0).word(0x303AE, 0).cut(0x303AF)).error(),
              "Func_02F022 is not where Boss4 builds its parts");
    // Later steam words do not matter once one fails.
    EXPECT_EQ(load_boss4(Variant {}.word(0x2DFD8, 0).word(0x2E004, 0)).error(),
              "Func_02DF86's steam differs at $2dfd8");
    // The splash's allocation is checked before its shift.
    EXPECT_EQ(load_boss4(Variant {}.word(0x2EEE0, 0).word(0x2EEEC, 0)).error(), "Func_02EE38 allocates another splash");
    // Cutting the image at 0x2DC6C makes a word the loader needs unreadable, and it reports the
    // truncation with that address.
    EXPECT_EQ(load_boss4(Variant {}.cut(0x2DC6C)).error(), "truncated ROM word at $02dc6c");
}

TEST(Boss4Loader, DerivesWhatTheCodeHolds)
{
    auto const b = fixture_boss4();
    auto const& parts = b.parts;
    // Each value below is the operand or table entry that the default fixture holds at the place
    // the loader reads.
    EXPECT_EQ(b.effects.charge_flash_count, 12);
    EXPECT_EQ(b.effects.steam_offset, std::make_pair(-16, 4));
    EXPECT_EQ(b.effects.bow_wave_box, (Box { -16, -8, 16, 16 }));
    // The band address is 0xC400 plus 128 times 24, i.e. 0xCF00.
    EXPECT_EQ(b.effects.band_address, 0xC400 + 128 * 24);
    EXPECT_EQ(b.effects.flash_records[3], std::make_pair(0x00010007u, 0x00000008u));
    EXPECT_EQ(b.wake_spray.x_step_shift, 4);
    EXPECT_EQ(b.wake_spray.front_bit, 0x10);
    EXPECT_EQ(b.plume.sound, 8);
    EXPECT_EQ(b.cram_install.count, 16);
    EXPECT_EQ(b.cram_install.line, data::CRAM_LINE);
    // Colour entry 9 has bits 1 and 9 set, i.e. 0x0202.
    EXPECT_EQ(b.cram_install.colours[9], (1 << 1 | 1 << 9));
    EXPECT_EQ(b.hull_box, (Box { 0, -40, 64, 40 }));
    EXPECT_EQ(b.hull_bob, (Bob { 2, 8, 0, 3, 4, 0 }));
    EXPECT_EQ(b.hull_scroll_offset, std::make_pair(160, 191));
    EXPECT_EQ(b.muzzle_flash.x, 16);
    EXPECT_EQ(b.muzzle_flash.y, -8);
    EXPECT_EQ(b.mortar.dx, -16);
    EXPECT_EQ(b.charge_end_sound, 6);
    // The ready sound must equal the byte that the sound-id helper gives for row 3 of the voice
    // table, so the two readers must agree.
    EXPECT_EQ(b.ready_sound, *sound_ids::sound_row_byte(fixture::default_fixture(), sound_ids::SoundTable::Voice, 3));
    // Line 4 of the palette table, named by the byte at $4320F.
    EXPECT_EQ(b.hull_line_1, *rom::read_words<16>(fixture::default_fixture(), 0x420E2));
    // The code holds the link count less one, and the loader adds one back.
    EXPECT_EQ(parts.chain_links, data::CHAIN_LINKS_LESS_ONE + 1);
    EXPECT_EQ(parts.claw_reach, std::make_pair(-32, 24));
    EXPECT_EQ(parts.chain_anchor, std::make_pair(-32, 8));
    EXPECT_EQ(parts.claw_contact_size.half_width, 16);
    EXPECT_EQ(parts.part3_tiles, 0x01510150u);
    EXPECT_EQ(parts.gun_recoil, std::make_pair(2, -2));
    EXPECT_EQ(parts.debris.pickup_value, 1 << 16);
    EXPECT_EQ(parts.debris.vx_base, 2);
    EXPECT_EQ(parts.bow_recoil, 4);
    EXPECT_EQ(parts.contact_damage, 3);
    EXPECT_EQ(parts.burn_steps[0].first, data::BURN_THRESHOLDS[0]);
    // Asserted rather than expected, so the index on the next line stays in range.
    ASSERT_EQ(parts.hull_pieces.size(), 6u);
    // The tile is the fixture's tile base plus 0x14.
    EXPECT_EQ(parts.hull_pieces[4], (SpritePiece { 64, -8, 0x0800, data::TILE_BASE + 0x14, 8 }));
    EXPECT_EQ(parts.wreck_pieces.size(), 8u);
    EXPECT_EQ(parts.pose_regroup.size(), 4u);
    // Loading twice gives equal records, so the load depends only on the image.
    EXPECT_EQ(b, fixture_boss4()); // a second load is the same record
}

TEST(Boss4Loader, OperandEdgeCases)
{
    // Like fixture_boss4 but for a patched variant: it reports a load failure and falls back to a
    // default Boss4.
    auto const loaded = [](Variant const& v) {
        auto b = load_boss4(v);
        EXPECT_TRUE(b) << b.error();
        return b ? *b : Boss4 {};
    };
    // moveq #-2 lands in the sound field as the unsigned byte 0xFE, not as -2.
    EXPECT_EQ(loaded(Variant {}.word(0x2E058, 0x70FE)).charge_end_sound, 0xFE);
    // The operand -1 plus the added one gives zero links.
    EXPECT_EQ(loaded(Variant {}.word(0x3005C, 0x70FF)).parts.chain_links, 0);
    // Only the high word of the long counts: 0xFFFE gives -2, and the 0x8000 low word is ignored.
    EXPECT_EQ(loaded(Variant {}.word(0x30106, 0xFFFE).word(0x30108, 0x8000)).parts.chain_anchor.first, -2);
    // A count field of 0 reads as 8 here too.
    EXPECT_EQ(loaded(Variant {}.word(0x2EEEC, 0xE148)).wake_spray.x_step_shift, 8);
    // The low byte is the count less one: 0x0F gives 16, and 0xFF gives 256 without wrapping to 0.
    EXPECT_EQ(loaded(Variant {}.word(0x2DA2C, 0x8AFF)).cram_install.count, 256);
    EXPECT_EQ(loaded(Variant {}.word(0x2EF9A, 0xC020)).cram_install.line, 1);
    // Each byte of the two words is a signed box value, so 0xF8 gives -8 and 0xE0 gives -32.
    EXPECT_EQ(loaded(Variant {}.word(0x2DC56, 0xF8E0).word(0x2DC58, 0x1020)).hull_box, (Box { -8, -32, 16, 32 }));
    // The first word splits into the signed bytes 2 and -2. The following word 0x8000 is kept as
    // it stands.
    EXPECT_EQ(loaded(Variant {}.word(0x2DC6A, 0x02FE).word(0x2DC6C, 0x8000)).hull_bob,
              (Bob { 2, -2, 0x8000, 3, 4, 0 }));
    // Writing 0xFFF0 at this address leaves muzzle_flash.x at 16.
    EXPECT_EQ(loaded(Variant {}.word(0x2DDEA, 0xFFF0)).muzzle_flash.x, 16);

    // The last argument is the tile base added to each piece's tile.
    auto const pieces
        = read_piece_list(words_at(0x100, { 1, 0xF7FF, 0x0004, 3, 0xFFFE, 0x0001, 0, 0, 0 }), 0x100, 0x0010);
    ASSERT_TRUE(pieces) << pieces.error();
    ASSERT_EQ(pieces->size(), 2u); // the count word is one less than the pieces
    EXPECT_EQ((*pieces)[0], (SpritePiece { 3, -2, 0xF000, 0x080F, 4 }));
    // A tile of 1 plus a base of 0xFFFF gives 0, so the tile sum stays within 16 bits.
    EXPECT_EQ((*read_piece_list(words_at(0x100, { 0, 0x0001, 0, 0, 0 }), 0x100, 0xFFFF))[0].tile, 0);
}

} // namespace
} // namespace quillon::bosses::boss4_load_cases
