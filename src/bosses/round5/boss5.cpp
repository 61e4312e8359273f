/*
 * Loads the round-5 boss's core and part parameters from fixed cartridge offsets and builds their
 * handlers. Each field is read separately through TRY, so the first failed read aborts the whole
 * load. The core's handler decides its hit class from the bank in its state, and the parts'
 * handler is registered separately under its part type.
 */
#include "bosses/round5/boss5.h"

#include "rom/reader.h"
#include "rom_regions/regions.h"

#include <fmt/format.h>

namespace quillon::bosses {

namespace {

using rom::RomBytes;

constexpr std::uint64_t PHASE_BANKS = 0x3073E;
constexpr std::size_t BANK_LIMIT = 16;
constexpr std::uint8_t BANK_END = 0xFF;
constexpr std::uint16_t LIST_END = 0xFFFF;
constexpr std::size_t LIST_LIMIT = 16;

Result<std::vector<std::uint8_t>> read_bank(RomBytes rom, std::uint64_t n)
{
    // The bank table holds 4-byte pointers, one per bank; each bank is a byte list ended by 0xFF.
    auto const at = TRY(rom_regions::read_pointer(rom, PHASE_BANKS + 4 * n));
    std::vector<std::uint8_t> bank;
    // A bank with no terminator in its first 16 bytes is cut off at 16 phases without failing.
    for (std::size_t i = 0; i < BANK_LIMIT; ++i) {
        auto const phase = TRY(rom::read_byte(rom, at + i));
        if (phase == BANK_END)
            break;
        bank.push_back(phase);
    }
    return bank;
}

} // namespace

Result<std::pair<std::int32_t, std::int32_t>> read_signed_word_pair(RomBytes rom, std::uint64_t at)
{
    auto const x = TRY(rom::read_signed_word(rom, at));
    // The x word comes first and y follows 2 bytes later.
    return std::pair { x, TRY(rom::read_signed_word(rom, at + 2)) };
}

Result<Boss5> load_boss5_params(RomBytes rom)
{
    Boss5 b;
    // All seven banks are read, and any bad pointer fails the load.
    for (std::size_t n = 0; n < b.phase_banks.size(); ++n)
        b.phase_banks[n] = TRY(read_bank(rom, n));
    auto const final_palette = TRY(rom::read_words<16>(rom, 0x30F36));
    // All three final palettes are copies of the same sixteen colours.
    b.final_palettes = { final_palette, final_palette, final_palette };
    b.difficulty_waits = TRY(rom::read_words<4>(rom, 0x30CB0));
    b.random_phases = TRY(read_bytes<4>(rom, 0x30E58));
    b.start_health = TRY(rom::read_byte(rom, 0x30F6D));
    b.rock_kinds = { TRY(rom::read_word(rom, 0x3059E)), TRY(rom::read_word(rom, 0x305A0)) };
    b.rock_damage = TRY(rom::read_byte(rom, 0x1FC1E));
    b.core_attribute = TRY(rom::read_word(rom, 0x30F6A));
    b.rock_layer_word = TRY(rom::read_word(rom, 0x318B0));
    b.attack_sound = TRY(rom::read_byte(rom, 0x5E06));
    b.landing_sound = TRY(rom::read_byte(rom, 0x5FA6));
    b.sinking_sound = TRY(rom::read_byte(rom, 0x6066));
    b.final_sound = TRY(rom::read_byte(rom, 0x5E86));
    for (std::size_t i = 0; i < b.smoke_offsets.size(); ++i)
        b.smoke_offsets[i] = TRY(read_signed_word_pair(rom, 0x31A38 + 4 * i));
    b.core_palette = TRY(rom::read_words<16>(rom, 0x427C2));
    b.charge_palette = TRY(rom::read_words<16>(rom, 0x428C2));
    b.shake_table = TRY(read_bytes<20>(rom, 0x32F2));
    b.damage_threshold = TRY(rom::read_word(rom, 0x30854));
    b.damage_step = TRY(rom::read_word(rom, 0x30DBE));
    // The stored byte is one less than the colour count, hence the + 1.
    b.flash_colours = std::uint64_t { TRY(rom::read_byte(rom, 0x30DD3)) } + 1;
    return b;
}

Result<std::shared_ptr<enemies::EnemyHandler const>> load_boss5(RomBytes rom)
{
    return std::shared_ptr<enemies::EnemyHandler const>(std::make_shared<Boss5Handler>(TRY(load_boss5_params(rom))));
}

std::string Boss5Handler::name() const { return fmt::format("Boss5 ${:05X} (+ core, part C)", BOSS5_ROUTINE); }

std::uint8_t Boss5Handler::hit_class(enemies::EnemySlot const& slot, std::uint16_t, std::uint8_t) const
{
    // The core is open to damage only in its fighting banks and never while it flashes.
    auto const& core = slot.type_state.read<Boss5State>();
    // bank_step divided by 256 is the bank: banks 0, 2 and 5 give 2, banks 1 and 4 give 3 unless a
    // flash is running, and the rest give 0.
    switch (core.bank_step / 256) {
    case 0:
    case 2:
    case 5: return 2;
    case 1:
    case 4: return core.flash_timer <= 0 ? 3 : 2;
    default: return 0;
    }
}

Result<FrameList> read_animation_list(RomBytes rom, std::uint64_t at)
{
    FrameList list;
    for (std::size_t i = 0;; ++i) {
        if (i == LIST_LIMIT)
            return fail("unterminated animation list");
        // Entries are 4-byte (limit, mapping) pairs, ended by a limit of 0xFFFF; reaching 16
        // entries first fails the load.
        auto const limit = TRY(rom::read_word(rom, at + 4 * i));
        if (limit == LIST_END)
            return list;
        list.emplace_back(limit, TRY(rom::read_word(rom, at + 4 * i + 2)));
    }
}

std::optional<std::uint16_t> frame_for(FrameList const& list, std::uint32_t value)
{
    // Example: for {(10, A), (20, B)}, the value 15 takes B and 10 takes A; a value above every
    // limit gives nullopt, so lists must be ordered by limit for the first match to be the
    // tightest.
    for (auto const& [limit, mapping] : list)
        if (limit >= value)
            return mapping;
    return std::nullopt;
}

Result<Boss5Ball> read_boss5_ball(RomBytes rom, std::uint64_t at)
{
    Boss5Ball ball;
    // Each ball record is 6 bytes: the wait, then the signed dx and dy.
    ball.wait = TRY(rom::read_word(rom, at));
    ball.dx = TRY(rom::read_signed_word(rom, at + 2));
    ball.dy = TRY(rom::read_signed_word(rom, at + 4));
    return ball;
}

Result<Enemy7C> load_boss5_parts(RomBytes rom)
{
    Enemy7C p;
    for (std::size_t i = 0; i < p.sweep_frames.size(); ++i) {
        // Each sweep frame is a 4-byte pair, read as two words.
        p.sweep_frames[i].first = TRY(rom::read_word(rom, 0x31156 + 4 * i));
        p.sweep_frames[i].second = TRY(rom::read_word(rom, 0x31158 + 4 * i));
    }
    p.idle_box_id = TRY(rom::read_word(rom, 0x3058A));
    p.attack_frames = TRY(read_animation_list(rom, 0x3058C));
    p.command3_frames = TRY(read_animation_list(rom, 0x30536));
    p.shot_frames = TRY(read_animation_list(rom, 0x30572));
    p.sweep_sound = TRY(rom::read_byte(rom, 0x5E36));
    p.command3_sound = TRY(rom::read_byte(rom, 0x5E86));
    for (std::size_t i = 0; i < p.balls.size(); ++i)
        p.balls[i] = TRY(read_boss5_ball(rom, 0x31782 + 6 * i));
    p.angle_table = TRY(read_angle_table(rom));
    for (std::size_t i = 0; i < p.direction_vectors.size(); ++i)
        p.direction_vectors[i] = TRY(read_signed_word_pair(rom, 0x34A00 + 4 * i));
    p.launch_sound = TRY(rom::read_byte(rom, 0x5E56));
    p.upper_attribute = TRY(rom::read_word(rom, 0x30F5A));
    p.lower_attribute = TRY(rom::read_word(rom, 0x30F62));
    p.shot_layer_word = TRY(rom::read_word(rom, 0x315E0));
    p.ball_layer_word = TRY(rom::read_word(rom, 0x31798));
    return p;
}

Result<void> new_boss5_parts_handler(RomBytes rom, enemies::HandlerRegistry& registry)
{
    auto params = TRY(load_boss5_parts(rom));
    // The parts handler is registered under type 0x7C, so parts spawned with that type run
    // Enemy7CHandler.
    registry.register_handler(BOSS5_PART_TYPE, std::make_shared<Enemy7CHandler>(std::move(params)));
    return {};
}

std::string Enemy7CHandler::name() const { return "Enemy7C $30FAC (Boss5 parts)"; }

} // namespace quillon::bosses
