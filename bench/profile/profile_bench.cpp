// Reading and writing the largest profile play can make: a one-hour ghost for
// every one of the 21 substages.

#include "profile/data.h"
#include "profile/store.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <random>

namespace profile_bench {

using namespace quillon::profile;

namespace {

// Fills every field. There are 21 time-trial records (7 rounds x 3 substages), each at
// MAX_TRIAL_TICKS with MAX_GHOST_FRAMES frames, and 49 unlocked entries with distinct values.
Data full_profile()
{
    Data data;
    data.version = VERSION;
    data.next_run = 40;
    data.lifetime = { 9'000'000, 3, 30, 120, 8, 4000, 9000, 2500, 300, 700 };
    for (std::uint64_t i = 0; i < 49; ++i)
        data.unlocked[i] = 1'750'000'000 + i;
    for (unsigned round = 1; round <= 7; ++round) {
        for (unsigned substage = 1; substage <= 3; ++substage) {
            Record& record = data.time_trials[stage_key(round, substage)];
            record.ticks = MAX_TRIAL_TICKS;
            record.frames.resize(MAX_GHOST_FRAMES);
            for (std::size_t t = 0; t < record.frames.size(); ++t) {
                auto& f = record.frames[t];
                // `part` climbs from 0 to 31 across the list, since t * 32 / size stays below 32.
                f.part = static_cast<std::uint8_t>(t * 32 / record.frames.size());
                // `x` cycles from -1000 up to 19,999 * 3 - 1000 = 58,997. `y` cycles through 100
                // to 513. `frame` changes every 5 entries, and `mirrored` flips every 300.
                f.x = static_cast<std::int32_t>(t % 20'000) * 3 - 1000;
                f.y = 100 + static_cast<std::int32_t>(t % 60) * 7;
                f.frame = static_cast<std::uint16_t>(t / 5 % 256);
                f.mirrored = t / 300 % 2;
                // Only the first 2000 of each 10,000 frames get a mount value, one in five.
                if (t % 10'000 < 2000)
                    f.mount = static_cast<std::uint16_t>(t % 256);
            }
        }
    }
    return data;
}

// Built on the first call and shared by all three benchmarks, so building it is never timed.
Data const& profile()
{
    static Data const data = full_profile();
    return data;
}

void write_profile_text(benchmark::State& state)
{
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text = write_profile(profile());
        // Keeps the last text's size, which the byte rate multiplies by the iteration count.
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["MB"] = static_cast<double>(bytes) / 1e6;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * bytes));
}

void read_profile_text(benchmark::State& state)
{
    // Serialised once, outside the loop, so only parsing is timed.
    std::string const text = write_profile(profile());
    for (auto _ : state) {
        auto data = read_profile(text);
        if (!data)
            state.SkipWithError(data.error().c_str());
        benchmark::DoNotOptimize(data);
    }
    state.counters["MB"] = static_cast<double>(text.size()) / 1e6;
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// The store's whole save and load: serialising, the temporary file, the disk
// flush and the rename; then reading the file back.
void save_and_load_store(benchmark::State& state)
{
    auto folder
        = std::filesystem::temp_directory_path() / ("quillon-profile-bench-" + std::to_string(std::random_device {}()));
    std::filesystem::create_directories(folder);
    auto path = folder / "profile.json";
    {
        // This untimed first save makes sure the file exists before it is emptied and rewritten
        // below.
        auto store = ProfileStore::load(path);
        store.record_run({ .id = 1 }, 0);
        store.save();
    }
    std::filesystem::resize_file(path, 0);
    std::string const text = write_profile(profile());
    for (auto _ : state) {
        state.PauseTiming();
        // Each iteration restores the full profile text untimed, so every timed load reads the
        // same content whatever the previous save wrote.
        std::ofstream(path, std::ios::binary).write(text.data(), std::streamsize(text.size()));
        state.ResumeTiming();
        auto store = ProfileStore::load(path);
        // A non-empty notice from the load is reported as the benchmark's error.
        if (!store.notice().empty())
            state.SkipWithError(store.notice().c_str());
        store.next_run_id();
        store.save();
    }
    std::filesystem::remove_all(folder);
}

} // namespace

// Fixed, small iteration counts, since each iteration serialises, parses or stores the whole
// 21-ghost profile.
BENCHMARK(write_profile_text)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(read_profile_text)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(save_and_load_store)->Unit(benchmark::kMillisecond)->Iterations(2);

} // namespace profile_bench
