/*
 * Sets up and shows the player's two riding modes. load_special_mode picks horse or surf from the
 * stage's round and substage, and build fills a SpecialState from the part record and fixed ROM
 * locations: auto-run speed, a bob table from the sine table, sounds, cue positions and the chosen
 * kind's fall parameters. The read_* helpers each read one group of ROM values and return the
 * failure of any read through TRY. riding_frame chooses the rider's frame from that state;
 * load_special_mode calls it once for the starting frame.
 */
#include "riding/state.h"

#include "rom/reader.h"

#include <algorithm>

namespace quillon::riding {
namespace {

constexpr std::uint64_t ANIM_HORSE_ATTACK = 49;
constexpr std::uint64_t ANIM_BOARD_ATTACK = 57;

// A quick shift count: bits 9..11 of the instruction word, 0 meaning 8.
Result<std::uint16_t> shift_count(rom::RomBytes rom, std::uint64_t at)
{
    std::uint16_t count = (TRY(rom::read_word(rom, at)) >> 9) & 7;
    return count == 0 ? std::uint16_t { 8 } : count;
}

Result<SpecialState> build(rom::RomBytes rom, stage::StageId id, stage::PartRecord const& part, std::uint8_t kind,
                           std::int32_t player_y, std::int32_t camera_x)
{
    SpecialState s;
    s.kind = kind;
    std::uint16_t w13 = part.words[13];
    std::int32_t speed = 0;
    // Auto-run needs bits 0 and 2 of word 13; the high byte times 16 is the speed, negated by bit
    // 4. Example: 0x0415 gives 4 * 16 = 64, negated to -64. A high byte of 0 means no auto-run.
    if ((w13 & 0x0005) == 0x0005) {
        speed = (w13 >> 8) * 16;
        if (w13 & 0x0010)
            speed = -speed;
    }
    s.auto_run = speed != 0;

    auto sine = TRY(rom::read_sine_table(rom));
    if (sine.size() < rom::SINE_TABLE_WORDS)
        return fail("truncated sine table");
    // The top four bits of a signed sine word lie in -8..7, so each bob value is in -4..11.
    for (std::size_t k = 0; k < s.bob.size(); ++k)
        s.bob[k] = (static_cast<std::int16_t>(sine[2 + 16 * k]) >> 12) + 4;

    s.jump_sound = TRY(rom::read_byte(rom, kind == KIND_HORSE ? HORSE_JUMP_SOUND : SURF_JUMP_SOUND));
    // Cue positions are read only when bit 7 of the part's mode flags is set.
    if (part.mode_flags & 0x0080)
        s.cues.positions = TRY(read_cue_positions(rom, id.round_index()));
    s.cue_sound = TRY(rom::read_byte(rom, CUE_SOUND));

    if (kind == KIND_SURF) {
        s.surf_fall = TRY(read_surf_fall(rom));
        auto pin = TRY(read_board_pin(rom));
        s.board_pin_anim = pin.anim;
        s.board_pin_value = pin.value;
        s.fall_params_set = 1;
        s.board_pin = 1;
        s.horse_fall_set = 0;
        s.ride_anim = ANIM_BOARD_ATTACK;
        s.surf = 1;
        // Positions are 8.8, so bob[0] pixels are bob[0] * 256 units.
        s.ground_y = player_y - s.bob[0] * 256;
    } else {
        s.horse_fall = TRY(read_horse_fall(rom));
        s.fall_params_set = 0;
        s.board_pin = 0;
        s.horse_fall_set = 1;
        s.ride_anim = ANIM_HORSE_ATTACK;
        s.ground_y = player_y;
    }
    s.scroll_x = camera_x * 256;
    s.scroll_speed = speed;
    return s;
}

} // namespace

Result<std::vector<std::uint32_t>> read_cue_positions(rom::RomBytes rom, std::uint64_t selector)
{
    // Selectors 0 and 1 read the low table, any other the high one.
    auto words = TRY(rom::read_word_sequence(rom, selector <= 1 ? CUE_POSITIONS_LOW : CUE_POSITIONS_HIGH));
    return std::vector<std::uint32_t>(words.begin(), words.end());
}

Result<SurfFall> read_surf_fall(rom::RomBytes rom)
{
    SurfFall f;
    f.start = TRY(rom::read_word(rom, 0x26CF0));
    f.a = TRY(rom::read_signed_word(rom, 0x26CF8));
    f.b = TRY(rom::read_signed_word(rom, 0x26D00));
    f.shift_a = TRY(shift_count(rom, 0x26D54));
    f.shift_b = TRY(shift_count(rom, 0x26D5E));
    f.gravity = TRY(rom::read_signed_word(rom, 0x21AE0));
    // << binds tighter than |, so the second byte lands in bits 16..23 and the first in bits 0..7.
    f.bytes
        = std::int32_t { TRY(rom::read_byte(rom, 0x26CF5)) } | std::int32_t { TRY(rom::read_byte(rom, 0x26D05)) } << 16;
    f.speed = static_cast<std::int32_t>(TRY(rom::read_long(rom, 0x26D1A)));
    f.word_a = TRY(rom::read_word(rom, 0x26CD4));
    f.word_b = TRY(rom::read_word(rom, 0x26CE2));
    return f;
}

Result<HorseFall> read_horse_fall(rom::RomBytes rom)
{
    HorseFall f;
    f.gravity = TRY(rom::read_signed_word(rom, 0x21AE0)) + TRY(rom::read_signed_word(rom, 0x21AF8));
    f.count = TRY(rom::read_byte(rom, 0x26D99));
    // Adds the quick shift count, 1..8, to count.
    f.shifted_count = static_cast<std::uint16_t>(f.count + TRY(shift_count(rom, 0x26DA0)));
    // A word of 4 gives a lift of -4 * 16384 = -65536.
    f.lift = -TRY(rom::read_signed_word(rom, 0x1ED6)) * 16384;
    f.speed = static_cast<std::int32_t>(TRY(rom::read_long(rom, 0x26DB6)));
    f.word_a = TRY(rom::read_word(rom, 0x26D96));
    f.word_b = TRY(rom::read_word(rom, 0x26D9C));
    f.word_c = TRY(rom::read_word(rom, 0x26DCE));
    return f;
}

Result<BoardPin> read_board_pin(rom::RomBytes rom)
{
    BoardPin pin;
    pin.anim = TRY(rom::read_word(rom, 0x26E98));
    pin.value = static_cast<std::int16_t>(TRY(rom::read_word(rom, 0x26E82)));
    return pin;
}

Result<SpecialState> load_special_mode(rom::RomBytes rom, stage::StageId id, stage::PartRecord const& part,
                                       player::Rider rider)
{
    // Horse only in round 2 substage 1, surf in round 4 except substage 2; any other stage gets a
    // default state.
    std::uint8_t kind = KIND_NONE;
    if (id.round == 2 && id.substage == 1)
        kind = KIND_HORSE;
    else if (id.round == 4 && id.substage != 2)
        kind = KIND_SURF;
    if (kind == KIND_NONE)
        return SpecialState {};
    // Missing animations are the one failure: the rider's frame needs them.
    auto tables = TRY(player_animation::player_tables(rom));
    // Unlike a missing animation table, a failed build is not passed on: the stage gets a default
    // state instead.
    auto built = build(rom, id, part, kind, rider.y(), rider.camera_x());
    if (!built)
        return SpecialState {};
    built->tables = tables;
    // The rider starts grounded and facing right, and his frame is set at once with d = 0.
    rider.on_ground() = 1;
    rider.facing_left() = 0;
    rider.animation().frame = riding_frame(*tables, *built, rider.down_held(), 0);
    return std::move(*built);
}

std::uint64_t riding_frame(player_animation::PlayerTables const& tables, SpecialState const& s, bool down_held,
                           std::int32_t d)
{
    std::uint64_t frame = 0;
    // The animation plays as attack_ticks counts down from total = ceil(n * 256 / speed). Example:
    // n = 4, speed = 64 gives total 16; attack_ticks 10 gives t = 6 and index 64 * 6 / 256 = 1. No
    // animation or no frames leaves frame 0; speed 0 holds index 0.
    if (s.ride_anim < tables.animations.size()) {
        auto const& def = tables.animations[s.ride_anim];
        std::uint64_t n = def.frames ? def.frames->size() : 0;
        std::uint64_t speed = def.speed;
        if (n > 0) {
            std::uint64_t index = 0;
            if (speed > 0) {
                std::int64_t total = static_cast<std::int64_t>((n * 256 + speed - 1) / speed);
                std::int64_t t = std::max<std::int64_t>(0, total - s.attack_ticks);
                index = std::min<std::uint64_t>(speed * static_cast<std::uint64_t>(t) / 256, n - 1);
            }
            frame = (*def.frames)[index];
        }
    }
    // While attacking, only hurt and kicking replace the animation's frame.
    bool attacking = s.attack_ticks != 0;
    if (s.surf) {
        if (s.hurt_ticks)
            frame = 191;
        else if (s.kicking)
            frame = s.kick_pos >= 768 ? 187 : (s.kick_pos >= 512 ? 188 : 189);
        else if (!attacking) {
            // On the ground d below 1 gives 183; 187 needs dir_ticks over 12 with idle_ticks and
            // last_hold under 8.
            if (s.jump_delay)
                frame = 192;
            else if (s.airborne)
                frame = 187;
            else if (down_held)
                frame = 192;
            else if (d < 1)
                frame = 183;
            else
                frame = s.dir_ticks > 12 && s.idle_ticks < 8 && s.last_hold < 8 ? 187 : 183;
        }
    } else {
        if (s.hurt_ticks)
            frame = 156;
        else if (s.kicking)
            frame = 165;
        else if (!attacking) {
            if (s.airborne) {
                // vy below -192 shows 163, above 287 shows 165, otherwise 164.
                frame = s.vy < -192 ? 163 : (s.vy > 287 ? 165 : 164);
            } else {
                // Every 4 units of gallop step p through 0..5, and 6 and 7 fall back to 0.
                // Example: gallop 22 gives 5, so 155 or 177; gallop 24 gives 150 or 172.
                std::uint64_t p = (s.gallop / 4) & 7;
                if (p > 5)
                    p = 0;
                frame = (d < 1 ? 150 : 172) + p;
            }
        }
    }
    return frame;
}

} // namespace quillon::riding
