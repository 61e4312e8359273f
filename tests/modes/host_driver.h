#pragma once

// A mode host over scripted modes, with the clock and the folders its tests share.

#include "doubles.h"
#include "fixture/default_fixture.h"
#include "modes/host.h"
#include "render/frame.h"

#include <filesystem>
#include <memory>
#include <vector>

namespace quillon::modes::test {

inline constexpr std::uint64_t NOW = 1'800'000'000;

// A host whose first mode the test keeps a pointer to.
struct Hosted {
    explicit Hosted(std::unique_ptr<ScriptedMode> first, SceneBuilders builders = {})
        : mode(first.get())
        , host(std::move(first), std::move(builders), [] { return NOW; })
    {
    }
    ScriptedMode* mode;
    Modes host;
};

inline render::Color pixel_at(render::Frame& frame, int x, int y)
{
    auto const rgb = frame.rgb();
    std::size_t const at = (std::size_t(y) * frame.width() + std::size_t(x)) * 3;
    return { rgb[at], rgb[at + 1], rgb[at + 2] };
}

inline std::vector<devtools::SaveAction> const& journaled(Modes const& host) { return host.history()->actions; }

inline void start_journal(Modes& host) { host.set_history(devtools::SaveHistory {}); }

inline SceneContext context()
{
    SceneContext c;
    c.rom = std::make_shared<rom::RomImage const>(fixture::default_fixture());
    return c;
}

// A temporary settings folder: continue.qls and profile.json live in it.
class ProgressFolder : public TempFolder {
protected:
    std::filesystem::path continue_file() const { return folder / "continue.qls"; }
};

} // namespace quillon::modes::test
