#pragma once

// The 49 local achievements and the queue of unlock toasts. The game's
// tracking sets a run's candidate bits; the store turns the bits of a clean
// run into unlocks (store.h); the host shows each unlock for a while.

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>

namespace quillon::profile {

struct Achievement {
    std::string_view name;
    std::string_view description;
    std::uint64_t points;
};

constexpr std::size_t ACHIEVEMENT_COUNT = 49;

// Row i is candidate bit i and key i of the profile's unlocked map.
constexpr std::array<Achievement, ACHIEVEMENT_COUNT> ACHIEVEMENTS { {
    { "Korrath's Resurrection", "Clear round 1.", 5 },
    { "Secret Entry", "Clear round 2.", 5 },
    { "Body Weapon", "Clear round 3.", 5 },
    { "Destruction", "Clear round 4.", 5 },
    { "Electric Demon", "Clear round 5.", 10 },
    { "Traps", "Clear round 6.", 10 },
    { "The Final Confrontation", "Clear the final round.", 25 },
    { "The True Quillon", "Clear all seven rounds on Expert without continuing.", 50 },
    { "Acrophobia", "Round 1 midboss: no jumps, damage, stars or magic.", 10 },
    { "Spear Terror", "Round 2 midboss: no damage or magic.", 10 },
    { "The Floor Is... Acid?", "Round 3 midboss: stay off the floor; no damage or magic.", 10 },
    { "Surfing Is a Martial Art", "Round 4 midboss: board attacks only; magic except Mijin is allowed.", 10 },
    { "Iron Frame, Crimson Flames", "Round 5 midboss: death kicks only; no damage or magic.", 10 },
    { "Feathered Freak", "Round 6 midboss: no damage or magic.", 10 },
    { "Clash in the Caverns", "Round 1 boss: no damage, stars or magic.", 10 },
    { "Brain Surgery", "Round 2 boss: no damage or magic.", 25 },
    { "Great and Grotesque", "Round 3 boss: no damage or magic.", 25 },
    { "Hydro-Plane", "Round 4 boss: no damage or magic.", 25 },
    { "Mecha-Gone-Zilla", "Round 5 boss: no damage or magic.", 25 },
    { "Ex-Korrath-ing Expectations", "Round 6 boss: no damage or magic.", 25 },
    { "At Death's Dimension", "Final boss: no damage or magic.", 50 },
    { "Shuriken Collector", "Carry 100 stars above your starting stock.", 2 },
    { "Shuriken Prepper", "Carry 200 stars above your starting stock.", 5 },
    { "Shuriken Hoarder", "Carry 300 stars above your starting stock.", 10 },
    { "Nix on Ninjutsu I", "Clear round 1 without magic.", 5 },
    { "Nix on Ninjutsu II", "Clear round 2 without magic.", 10 },
    { "Nix on Ninjutsu III", "Clear round 3 without magic.", 10 },
    { "Nix on Ninjutsu IV", "Clear round 4 without magic.", 10 },
    { "Nix on Ninjutsu V", "Clear round 5 without magic.", 10 },
    { "Nix on Ninjutsu VI", "Clear round 6 without magic.", 10 },
    { "Nix on Ninjutsu VII", "Clear round 7 without magic.", 25 },
    { "Ninjits-who?", "Clear all seven rounds without magic.", 25 },
    { "Technically Terrific", "Clear a round at maximum health.", 10 },
    { "Hold Your Fire", "Start a round with 10 or more stars; clear it without throwing.", 10 },
    { "Perfect Assassin", "Clear a round without damage, stars or magic.", 25 },
    { "Art of Self-Preservation", "Build your spare lives up to nine on Expert.", 10 },
    { "Genin's Marks", "Reach 50,000 points on Normal, Hard or Expert.", 3 },
    { "Chunin's Marks", "Reach 150,000 points on Normal, Hard or Expert.", 5 },
    { "Jonin's Marks", "Reach 300,000 points on Normal, Hard or Expert.", 10 },
    { "Ombrel Secrets I", "Explore the first hidden area in round 1.", 3 },
    { "Ombrel Secrets II", "Explore the second hidden area in round 1.", 3 },
    { "Ombrel Secrets III", "Explore the hidden area in round 2.", 4 },
    { "Ombrel Secrets IV", "Explore the hidden area in round 3.", 3 },
    { "Ombrel Secrets V", "Collect the extra life in round 4's hidden area.", 5 },
    { "Ombrel Secrets VI", "Explore the first hidden area in round 5.", 3 },
    { "Ombrel Secrets VII", "Explore the second hidden area in round 5.", 3 },
    { "Ombrel Secrets VIII", "Explore the third hidden area in round 5.", 4 },
    { "Ombrel Secrets IX", "Explore the fourth hidden area in round 5.", 4 },
    { "Ombrel Secrets X", "Explore the hidden area in round 7.", 3 },
} };

// The name as screens show it: ASCII letters upper-cased, everything else kept.
std::string shown_name(Achievement const& achievement);

// Unlocks waiting for their toast, front first, and the ticks left for the
// front one. Drawn by the host after the current mode.
class ToastQueue {
public:
    static constexpr std::uint16_t TICKS = 240;
    static constexpr std::string_view TITLE = "LOCAL ACHIEVEMENT UNLOCKED";

    void push(std::uint64_t index);
    // One host tick with the named mode current; the queue waits on the
    // screens that show achievements or take the whole picture themselves.
    void tick(std::string_view mode_name);
    // The unlock whose toast is on screen under the named mode, if any.
    std::optional<std::uint64_t> shown(std::string_view mode_name) const;

    std::deque<std::uint64_t> const& waiting() const { return m_waiting; }
    std::uint16_t timer() const { return m_timer; }

private:
    static bool waits_on(std::string_view mode_name);

    std::deque<std::uint64_t> m_waiting;
    std::uint16_t m_timer = 0;
};

} // namespace quillon::profile
