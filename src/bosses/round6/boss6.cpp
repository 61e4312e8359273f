/*
 * Builds the round-6 boss's parameters from fixed ROM offsets, wraps them in a shared handler and
 * decides, phase by phase, what class of hit the boss takes. load_boss6 reads every table in one
 * pass. Each read goes through TRY, so the first failing read returns its error and no partial
 * Boss6 is handed out. Mappings stored as byte offsets are rebased on base_mapping, so that word
 * is read first. pillar_mapping is not read here and keeps the value the struct gives it.
 */
#include "bosses/round6/boss6.h"

#include "rom/reader.h"
#include "sound_ids/sound_ids.h"

#include <fmt/format.h>

namespace quillon::bosses {

namespace {

using rom::RomBytes;
using sound_ids::SoundTable;

// A list of frame bytes, each an offset from the boss's resting frame.
template <std::size_t N>
Result<std::array<std::uint16_t, N>> frames(RomBytes rom, std::uint64_t at, std::uint16_t base)
{
    // Each byte is widened before base is added, and the sum is truncated to 16 bits: byte 0x12
    // with base 0x0300 gives 0x0312.
    std::array<std::uint16_t, N> out {};
    for (std::size_t i = 0; i < N; ++i)
        out[i] = static_cast<std::uint16_t>(TRY(rom::read_byte(rom, at + i)) + base);
    return out;
}

// Pair i takes its x from x_at + stride*i and its y from y_at + stride*i. Stride 2 with y_at one
// past x_at reads interleaved x,y bytes. Stride 1 reads two separate runs of N bytes.
template <std::size_t N>
Result<std::array<Boss6::Offset, N>> byte_pairs(RomBytes rom, std::uint64_t x_at, std::uint64_t y_at,
                                                std::uint64_t stride)
{
    std::array<Boss6::Offset, N> out {};
    for (std::size_t i = 0; i < N; ++i) {
        out[i].first = TRY(rom::read_signed_byte(rom, x_at + stride * i));
        out[i].second = TRY(rom::read_signed_byte(rom, y_at + stride * i));
    }
    return out;
}

} // namespace

Result<Boss6> load_boss6(RomBytes rom)
{
    Boss6 b;
    b.base_mapping = TRY(rom::read_word(rom, 0x1E834));
    for (std::size_t k = 0; k < b.doors.size(); ++k) {
        // Each door is two words in a four-byte step, with x at +0 and y at +2.
        b.doors[k].first = TRY(rom::read_word(rom, 0x1E428 + 4 * k));
        b.doors[k].second = TRY(rom::read_word(rom, 0x1E42A + 4 * k));
    }
    for (std::size_t r = 0; r < b.attack_rows.size(); ++r)
        b.attack_rows[r] = TRY(read_bytes<5>(rom, 0x32788 + 5 * r));
    auto const piece_bytes = TRY(read_bytes<16>(rom, 0x1E878));
    for (std::size_t c = 0; c < piece_bytes.size(); ++c)
        b.piece_mappings[c] = static_cast<std::uint16_t>(piece_bytes[c] + b.base_mapping);
    b.orb_frames = TRY(rom::read_words<6>(rom, 0x1F584));
    for (std::size_t k = 0; k < b.fade_palettes.size(); ++k)
        b.fade_palettes[k] = TRY(rom::read_words<16>(rom, 0x32FE2 + 32 * k));
    b.door_facing = TRY(read_bytes<6>(rom, 0x1E440));
    b.entrance_frames = TRY(frames<88>(rom, 0x327A6, b.base_mapping));
    b.exit_frames = TRY(frames<24>(rom, 0x327F6, b.base_mapping));
    b.appear_frames = TRY(frames<36>(rom, 0x32810, b.base_mapping));
    b.burst_frames = TRY(frames<44>(rom, 0x32834, b.base_mapping));
    b.throw_frames = TRY(frames<56>(rom, 0x32860, b.base_mapping));
    auto const attacks = TRY(read_bytes<6>(rom, 0x32098));
    for (std::size_t k = 0; k < attacks.size(); ++k)
        b.door_attacks[k] = attacks[k];
    b.burst_codes = TRY(read_bytes<8>(rom, 0x32188));
    b.piece_flags = TRY(read_bytes<16>(rom, 0x1E888));
    b.piece_offsets = TRY(byte_pairs<4>(rom, 0x1E69E, 0x1E6A2, 1));
    for (std::size_t i = 0; i < b.direction_table.size(); ++i) {
        // Sixty-four signed word pairs, interleaved four bytes per entry.
        b.direction_table[i].first = TRY(rom::read_signed_word(rom, 0x34A00 + 4 * i));
        b.direction_table[i].second = TRY(rom::read_signed_word(rom, 0x34A02 + 4 * i));
    }
    b.angle_table = TRY(read_angle_table(rom));
    // Stored one below the count. A byte of 255 gives 256, which still fits the 16-bit field.
    b.extra_health = static_cast<std::uint16_t>(TRY(rom::read_byte(rom, 0x1DF33)) + 1);
    // Scaled to health_index's four points per step: a stored 3 gives 16.
    b.form_health = static_cast<std::uint16_t>(TRY(rom::read_word(rom, 0x364DE)) * 4u + 4u);
    auto const set = TRY(rom::read_word(rom, 0x32F96));
    b.health_palette = TRY(combat::read_health_palette_set(rom, set));
    b.flash_palette = TRY(combat::read_flash_palette(rom));
    b.flash_length = TRY(rom::read_word(rom, 0x32F9C));
    b.rise_time = TRY(rom::read_word(rom, 0x1DF60));
    b.rise_step = TRY(rom::read_signed_word(rom, 0x1DF66));
    b.debris_offsets = TRY(byte_pairs<13>(rom, 0x34B56, 0x34B57, 2));
    b.burst_power = TRY(rom::read_byte(rom, 0x1FC04));
    b.orb_power = TRY(rom::read_byte(rom, 0x1FC09));
    b.pillar_power = TRY(rom::read_byte(rom, 0x1FC13));
    // Each sound is found by its table and the ROM address of its row.
    b.rise_sound = TRY(sound_ids::lookup_sound_row(rom, SoundTable::Effect, 0x31CB9));
    b.door_sound = TRY(sound_ids::lookup_sound_row(rom, SoundTable::Effect, 0x31DFB));
    b.death_sound = TRY(sound_ids::lookup_sound_row(rom, SoundTable::Effect, 0x32493));
    b.close_sound = TRY(sound_ids::lookup_sound_row(rom, SoundTable::Voice, 0x31E7F));
    b.defeat_sound = TRY(sound_ids::lookup_sound_row(rom, SoundTable::Voice, 0x32073));
    b.orb_sound = TRY(sound_ids::lookup_sound_row(rom, SoundTable::Effect, 0x1EC81));
    b.aim_sound = TRY(sound_ids::lookup_sound_row(rom, SoundTable::Effect, 0x1ED3B));
    b.burst_sound = TRY(sound_ids::lookup_sound_row(rom, SoundTable::Effect, 0x1E753));
    b.form_sound = TRY(sound_ids::lookup_sound_row(rom, SoundTable::Music, 0x32609));
    b.form_palette = TRY(rom::read_words<16>(rom, 0x32678));
    return b;
}

Result<std::shared_ptr<enemies::EnemyHandler const>> new_boss6_handler(RomBytes rom)
{
    // The concrete handler is converted to the const base pointer. A load error is returned
    // instead of a handler.
    return std::shared_ptr<enemies::EnemyHandler const>(std::make_shared<Boss6Handler>(TRY(load_boss6(rom))));
}

// Named by the routine address in five upper-case hex digits, for example Boss6 $31BB0.
std::string Boss6Handler::name() const { return fmt::format("Boss6 ${:05X}", BOSS6_ROUTINE); }

std::uint8_t Boss6Handler::hit_class(enemies::EnemySlot const& slot, std::uint16_t, std::uint8_t) const
{
    auto const& fight = slot.type_state.read<Boss6State>();
    // With no box, or while invulnerable, the boss takes no class of hit.
    if (slot.box_id == 0 || fight.invulnerable > 0)
        return 0;
    bool const second_form = fight.form >= 2;
    // Stand takes class 3 in both forms. Burst takes 2 in the second form and 3 in the first.
    // Throw, Leap and Recover take 3 only in the second form. Every other phase gives 0.
    switch (phase_of<Boss6Phase>(slot)) {
    case Boss6Phase::Stand: return 3;
    case Boss6Phase::Burst: return second_form ? 2 : 3;
    case Boss6Phase::Throw:
    case Boss6Phase::Leap:
    case Boss6Phase::Recover: return second_form ? 3 : 0;
    default: return 0;
    }
}

} // namespace quillon::bosses
