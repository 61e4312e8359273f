#pragma once

#include <cstdint>

namespace quillon::input {

// The twelve buttons of the pad, numbered as the bits of an input mask.
enum class Button : uint8_t {
    Left = 0,
    Right = 1,
    Up = 2,
    Down = 3,
    C = 4,
    B = 5,
    Start = 6,
    A = 7,
    X = 8,
    Y = 9,
    Z = 10,
    Mode = 11,
};

constexpr uint16_t button_bit(Button button) { return static_cast<uint16_t>(1u << static_cast<unsigned>(button)); }

constexpr uint16_t ALL_BUTTONS_MASK = 0x0FFF;

// Each button as its bit of a held or pressed word, for screens that test those words.
namespace mask {
inline constexpr uint16_t LEFT = button_bit(Button::Left);
inline constexpr uint16_t RIGHT = button_bit(Button::Right);
inline constexpr uint16_t UP = button_bit(Button::Up);
inline constexpr uint16_t DOWN = button_bit(Button::Down);
inline constexpr uint16_t C = button_bit(Button::C);
inline constexpr uint16_t B = button_bit(Button::B);
inline constexpr uint16_t START = button_bit(Button::Start);
inline constexpr uint16_t A = button_bit(Button::A);
inline constexpr uint16_t X = button_bit(Button::X);
inline constexpr uint16_t Y = button_bit(Button::Y);
inline constexpr uint16_t Z = button_bit(Button::Z);
inline constexpr uint16_t MODE = button_bit(Button::Mode);
} // namespace mask

// One tick's input: the buttons held now and those newly pressed since the last tick.
struct Input {
    uint16_t held = 0;
    uint16_t pressed = 0;

    constexpr bool is_held(Button button) const { return (held & button_bit(button)) != 0; }
    constexpr bool is_pressed(Button button) const { return (pressed & button_bit(button)) != 0; }
    friend constexpr bool operator==(Input, Input) = default;
};

} // namespace quillon::input
