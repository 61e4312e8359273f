#pragma once

// The player's animation ids: the index into the cartridge's 76 animations,
// and at the same time the player's state.

#include <cstdint>

namespace quillon::player_animation {

enum class Anim : std::uint64_t {
    Id0 = 0, // ids named IdN have no role the movement rules show
    Stand = 1,
    Walk = 2,
    Guard = 3,
    GuardWalk = 4,
    Attack = 5, // first standing attack; AttackAlt in the alternative stance
    AttackAlt = 6,
    SecondAttack = 7,
    Crouch = 8,
    CrouchWalk = 9,
    CrouchGuard = 10,
    CrouchGuardMove = 11, // CrouchGuardMoveAlt in the alternative stance
    CrouchAttack = 12,
    CrouchAttackAlt = 13,
    SecondCrouchAttack = 14,
    CrouchGuardMoveAlt = 15,
    Airborne = 16, // frame 0 take-off, 1 rising, 3 falling, 4 landing
    Somersault = 17,
    AirAttack = 18,
    AirAttackAlt = 19,
    DiveKick = 20,
    Id21 = 21,
    SecondAirAttack = 22,
    Id23 = 23,
    AttackFollowUp = 24,
    WallKick = 25,
    WalkAlt = 26,
    GuardWalkAlt = 27,
    Run = 28,
    RunAttack = 29,
    Id30 = 30,
    Id31 = 31,
    Hang = 32,
    Id33 = 33,
    HangAttack = 34,
    HangAttackAlt = 35,
    SecondHangAttack = 36,
    WallKickAttack = 37,
    WallKickAttackAlt = 38,
    SecondWallKickAttack = 39,
    LightHurt = 40,
    Crushed = 41,
    Id42 = 42,
    FallenOut = 43,
    KnockBack = 44,
    KnockDown = 45,
    Dead = 46,
    LightHurtAlt = 47,
    // Riding on horseback.
    Ride = 48,
    RideThrow = 49,
    RideHurt = 50,
    RideJump = 51,
    RideStrike = 52,
    RideKick = 53,
    Id54 = 54,
    RideStrikeAlt = 55,
    // Riding the board.
    Board = 56,
    BoardThrow = 57,
    BoardHurt = 58,
    BoardJump = 59,
    BoardKick = 60,
    BoardStrike = 61,
    Id62 = 62,
    BoardStrikeAlt = 63,
    // Ninjutsu casts of kinds 0..3; the riding casts follow at 68 (horse) and 72 (board).
    Cast = 64,
};

constexpr std::uint64_t id(Anim anim) { return static_cast<std::uint64_t>(anim); }
constexpr Anim anim_from_id(std::uint64_t value) { return static_cast<Anim>(value); }

// Ids of the same kind count from a first one: the alternative stance's variant, a ninjutsu kind.
constexpr Anim offset(Anim first, std::uint64_t n) { return anim_from_id(id(first) + n); }

// The casts and the riding casts: ids 64 and above.
constexpr bool is_cast(Anim anim) { return id(anim) >= id(Anim::Cast); }

constexpr bool is_uncontrollable(Anim anim)
{
    switch (anim) {
    case Anim::Id30:
    case Anim::Crushed:
    case Anim::Id42:
    case Anim::FallenOut:
    case Anim::Dead:
    case Anim::Id54:
    case Anim::Id62: return true;
    default: return false;
    }
}

} // namespace quillon::player_animation
