#include "profile/data.h"

#include "json/reader.h"
#include "json/writer.h"

#include <tuple>

#include <fmt/format.h>

namespace quillon::profile {

std::string stage_key(unsigned round, unsigned substage) { return fmt::format("{}-{}", round, substage); }

bool practice_allowed(Data const& data, unsigned round, unsigned substage)
{
    // Achievement round - 1 is the round's clear.
    return data.completed_stages.contains(stage_key(round, substage))
        || (round >= 1 && data.unlocked.contains(round - 1u));
}

bool Run::same_stored(Run const& other) const
{
    // The fields of the walk above; the tracking state is the game's scratch.
    auto stored = [](Run const& r) {
        return std::tie(r.id, r.stats, r.practice, r.level, r.candidates, r.cleared, r.best_rounds, r.completed_stages,
                        r.round_ticks, r.round_died, r.round_start_ammo, r.initial_ammo);
    };
    return stored(*this) == stored(other);
}

bool Record::is_valid() const { return valid_record(ticks, frames); }

bool valid_record(std::uint64_t ticks, std::span<GhostFrame const> frames)
{
    if (ticks == 0 || frames.empty() || frames.size() > MAX_GHOST_FRAMES || ticks != frames.size() - 1)
        return false;
    for (auto const& f : frames) {
        if (f.part > 31 || f.x < -GHOST_COORDINATE_LIMIT || f.x > GHOST_COORDINATE_LIMIT
            || f.y < -GHOST_COORDINATE_LIMIT || f.y > GHOST_COORDINATE_LIMIT || f.frame > 255
            || (f.mount && *f.mount > 255))
            return false;
    }
    return true;
}

Result<Data> read_profile(std::string_view text)
{
    // The profile skips keys it does not know, so newer files of the same
    // version still read.
    Data data;
    TRY(json::read(text, data, { .unknown_keys = json::UnknownKeys::Skip }));
    return data;
}

std::string write_profile(Data const& data)
{
    json::Writer writer;
    // A ghost frame takes up to 118 bytes in this layout; one allocation for the lot.
    std::size_t frames = 0;
    for (auto const& [key, record] : data.time_trials)
        frames += record.frames.size();
    writer.reserve(4096 + frames * 120);
    writer.write(data);
    return writer.take();
}

} // namespace quillon::profile
