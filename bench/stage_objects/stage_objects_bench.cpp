// One update pass with 24 live devices of the kinds that stay and 8 pickups waiting to be taken.
#include "stage_objects/harness.h"

#include <benchmark/benchmark.h>

namespace stage_objects_bench {

namespace {

using namespace quillon;
using namespace quillon::stage_objects;

void BM_ObjectTick(benchmark::State& state)
{
    stage_objects::test::World w;
    // This is set large before any tick; the check below confirms that all 8 pickups are still
    // present after two ticks.
    w.objects.tables.pickup_hold_time = 1 << 30;
    std::uint16_t const kinds[]
        = { SHUTTLE, PISTON, FLOAT_PLATFORM, COLLAPSING_PLATFORM, CRUMBLING_PLATFORM, DOOR_TRIGGER };
    for (int i = 0; i < 24; ++i) {
        std::uint16_t kind = kinds[i % 6];
        // Kinds repeat every six records. Shuttles alternate param 0 and 0x100 by parity, floating
        // platforms take 0x0208, and the rest take 40. Record 1, for example, is a PISTON with
        // param 40 at x 32, bounds 12 to 52.
        std::uint16_t param = kind == SHUTTLE ? std::uint16_t((i & 1) << 8) : kind == FLOAT_PLATFORM ? 0x0208 : 40;
        w.objects.records.push_back({ 0, 20 + 12 * i - 20, 20 + 12 * i + 20, 280, 360, 20 + 12 * i, 320, kind, param });
    }
    // There is one tick before the pickups are added and two after, then the trigger mask is set.
    // Only then is the setup checked and timing begun.
    w.tick();
    for (int i = 0; i < 8; ++i)
        w.objects.pickups.push_back(
            Pickup { .x = 40 + 30 * i, .y = 300, .frame = w.objects.tables.item_frames[2], .item = 2 });
    w.tick();
    w.tick();
    w.trigger_mask = 0x00000101;
    if (w.objects.devices.size() != 24 || w.objects.pickups.size() != 8)
        state.SkipWithError("the scene did not settle");
    for (auto _ : state) {
        auto outcome = w.tick();
        benchmark::DoNotOptimize(outcome);
    }
    state.counters["devices"] = double(w.objects.devices.size());
}
BENCHMARK(BM_ObjectTick);

} // namespace

} // namespace stage_objects_bench
