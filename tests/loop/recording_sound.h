#pragma once

// A sound engine that records what a tick asks of it; shared by the loop's and the entry's tests.

#include "loop/sound_tick.h"

#include <fmt/format.h>

#include <algorithm>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace quillon::loop::testing {

class RecordingSound final : public TickSound {
public:
    std::vector<std::string> calls;
    // Where the calls go: `calls`, unless a test keeps one log for several doubles.
    std::vector<std::string>* log = &calls;
    uint8_t status = 0;
    std::optional<uint8_t> music;
    std::optional<std::string> failure;

    RecordingSound() = default;
    RecordingSound(RecordingSound const&) = delete;

    void stop_all() override { log->push_back("stop_all"); }
    Result<void> start_music(uint8_t command) override { return record(fmt::format("music {:02x}", command)); }
    Result<void> start_sfx(uint8_t command) override { return record(fmt::format("sfx {:02x}", command)); }
    void set_volume(double factor) override { log->push_back(fmt::format("volume {}", factor)); }
    void queue_command(uint8_t command) override { log->push_back(fmt::format("queue {:02x}", command)); }
    Result<void> render(std::span<int16_t> samples) override
    {
        log->push_back(fmt::format("render {}", samples.size()));
        std::fill(samples.begin(), samples.end(), int16_t { 7 });
        return {};
    }
    uint8_t take_status() override { return std::exchange(status, 0); }
    std::optional<uint8_t> current_music() const override { return music; }

private:
    Result<void> record(std::string call)
    {
        log->push_back(call);
        if (failure)
            return fail(*failure);
        return {};
    }
};

} // namespace quillon::loop::testing
