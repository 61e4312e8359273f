#pragma once

// Mutations of the default fixture for the loader fuzz targets: after the
// first input byte (the target's own choice), every 4 bytes change one byte
// of the image: a region, an offset within it and the new value. One image
// serves all runs; the changed bytes are put back when the mutation ends.

#include "fixture/default_fixture.h"
#include "fixture/stage_plan.h"
#include "stage/parts.h"

#include <cstdint>
#include <initializer_list>
#include <span>
#include <utility>
#include <vector>

namespace quillon::fuzz {

struct Region {
    std::uint64_t start;
    std::uint64_t size;
};

class FixtureMutation {
public:
    FixtureMutation(std::span<Region const> regions, std::uint8_t const* data, std::size_t size)
    {
        for (std::size_t i = 1; i + 4 <= size; i += 4) {
            Region const& region = regions[data[i] % regions.size()];
            std::uint64_t at = region.start + (std::uint64_t { data[i + 1] } << 8 | data[i + 2]) % region.size;
            if (at < image().size()) {
                m_saved.emplace_back(at, image()[at]);
                image()[at] = data[i + 3];
            }
        }
    }
    ~FixtureMutation()
    {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it)
            image()[it->first] = it->second;
    }
    FixtureMutation(FixtureMutation const&) = delete;
    FixtureMutation& operator=(FixtureMutation const&) = delete;

    rom::RomImage& rom() { return image(); }

private:
    static rom::RomImage& image()
    {
        static rom::RomImage rom = fixture::default_fixture();
        return rom;
    }
    std::vector<std::pair<std::uint64_t, std::uint8_t>> m_saved;
};

// Every part of every fixture substage, then the given ones (parts the tables do not have).
inline std::vector<stage::StageId> fixture_parts(std::initializer_list<stage::StageId> more)
{
    std::vector<stage::StageId> ids;
    for (auto const& substage : fixture::stage_plan()) {
        for (std::uint8_t p = 0; p < substage.parts.size(); ++p)
            ids.push_back({ substage.round, substage.substage, p });
    }
    ids.insert(ids.end(), more);
    return ids;
}

} // namespace quillon::fuzz
