#include "audio_output/audio_ring.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <thread>
#include <vector>

namespace quillon {
namespace {

std::vector<float> ramp_block(uint64_t first, uint64_t frames)
{
    std::vector<float> block(frames * 2);
    for (uint64_t i = 0; i < frames; ++i) {
        block[2 * i] = static_cast<float>(first + i);
        block[2 * i + 1] = -static_cast<float>(first + i);
    }
    return block;
}

TEST(AudioRing, StartsWithHalfARingOfSilence)
{
    auto [producer, consumer] = audio_output::AudioRing::create(48'000);
    EXPECT_EQ(producer.queued_frames(), 5'600u);
    std::vector<float> out(2 * 5'598, 1.0f);
    consumer.fill(out);
    for (float sample : out)
        ASSERT_EQ(sample, 0.0f);
    EXPECT_EQ(producer.underrun_frames(), 0u);
    EXPECT_EQ(producer.queued_frames(), 2u);
}

TEST(AudioRing, PushIsAllOrNothing)
{
    struct Case {
        char const* name;
        uint64_t queued_before; // reached by pushing onto the 5,600 silent frames
        uint64_t frames;
        bool accepted;
    };
    Case const cases[] = {
        { "800 frames with 7,999 queued fit", 7'999, 800, true },
        { "nothing fits with 8,000 queued", 8'000, 1, false },
        { "a block larger than the free space is dropped whole", 7'000, 4'201, false },
        { "a block exactly filling the free space fits", 7'000, 4'200, true },
        { "an empty block is accepted", 5'600, 0, true },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto [producer, consumer] = audio_output::AudioRing::create(48'000);
        ASSERT_TRUE(producer.push(ramp_block(0, c.queued_before - 5'600)));
        ASSERT_EQ(producer.queued_frames(), c.queued_before);
        EXPECT_EQ(producer.push(ramp_block(0, c.frames)), c.accepted);
        EXPECT_EQ(producer.queued_frames(), c.queued_before + (c.accepted ? c.frames : 0));
    }
}

TEST(AudioRing, FullRingRefusesTheNextBlockAfterAnAcceptedOne)
{
    auto [producer, consumer] = audio_output::AudioRing::create(48'000);
    ASSERT_TRUE(producer.push(ramp_block(0, 2'399)));
    ASSERT_TRUE(producer.push(ramp_block(0, 800)));
    EXPECT_EQ(producer.queued_frames(), 8'799u);
    EXPECT_FALSE(producer.push(ramp_block(0, 800)));
    EXPECT_EQ(producer.queued_frames(), 8'799u);
}

TEST(AudioRing, AtTheTargetFillA48kDeviceGetsTheInputUnchanged)
{
    auto [producer, consumer] = audio_output::AudioRing::create(48'000);
    // Drain the silence (one frame of it stays), then bring the fill back to 5,600.
    std::vector<float> drain(2 * 5'600);
    consumer.fill(drain);
    ASSERT_EQ(producer.queued_frames(), 1u);
    ASSERT_TRUE(producer.push(ramp_block(1, 5'599)));
    std::vector<float> out(2 * 100);
    consumer.fill(out);
    // Zero error: the step is exactly 1 and the frames come out as they went in.
    for (size_t i = 0; i < 100; ++i) {
        ASSERT_EQ(out[2 * i], static_cast<float>(i));
        ASSERT_EQ(out[2 * i + 1], -static_cast<float>(i));
    }
}

TEST(AudioRing, DrainedRingUnderrunsThenResumesWhereItStopped)
{
    auto [producer, consumer] = audio_output::AudioRing::create(48'000);
    std::vector<float> out(2 * 6'000, 1.0f);
    consumer.fill(out);
    uint64_t const left = producer.queued_frames();
    EXPECT_GE(left, 1u);
    EXPECT_LE(left, 2u);
    uint64_t const underruns = producer.underrun_frames();
    EXPECT_EQ(underruns, 6'000u - (5'600u - left));
    // Silence for every missing frame.
    for (size_t i = 2 * (6'000 - underruns); i < out.size(); ++i)
        ASSERT_EQ(out[i], 0.0f);

    ASSERT_TRUE(producer.push(ramp_block(1'000, 800)));
    std::vector<float> more(2 * 200);
    consumer.fill(more);
    EXPECT_EQ(producer.underrun_frames(), underruns);
    // After the leftover silent frames the ramp appears, in order.
    float last = -1.0f;
    for (size_t i = 0; i < 200; ++i) {
        ASSERT_GE(more[2 * i], last);
        last = more[2 * i];
    }
    EXPECT_GT(last, 1'000.0f);
}

TEST(AudioRing, A44kDeviceStepsAboutOnePointZeroEightyEight)
{
    auto [producer, consumer] = audio_output::AudioRing::create(44'100);
    std::vector<float> silence(2 * 5'140);
    consumer.fill(silence);
    ASSERT_TRUE(producer.push(ramp_block(10'000, 5'600)));
    std::vector<float> out(2 * 2'000);
    consumer.fill(out);
    // Skip the leftover silent frames and the step into the ramp.
    size_t first = 0;
    while (out[2 * first] < 10'000.0f)
        ++first;
    ++first;
    double const step = (out[2 * 1'999] - out[2 * first]) / static_cast<double>(1'999 - first);
    EXPECT_NEAR(step, 48'000.0 / 44'100.0, 48'000.0 / 44'100.0 * 0.006);
}

// A producer thread and a consumer thread run against simulated clocks that
// keep them within a few blocks of each other; the producer's clock runs 1.5 %
// fast so the ring fills up to the refusal level. Every frame the producer had
// accepted must come out once, in order: the output is a ramp whose slope is
// the consumer's step, broken only by underrun silence.
TEST(AudioRing, TwoThreadsLoseAndDuplicateNothing)
{
    constexpr double DEVICE_RATE = 48'000.0;
    constexpr double PRODUCER_RATE = 48'000.0 * 1.015;
    constexpr uint64_t BLOCK = 800;
    constexpr uint64_t CALLBACK = 512;
    constexpr double SECONDS = 8.0;
    constexpr double SLACK = 0.02;

    auto [producer, consumer] = audio_output::AudioRing::create(static_cast<uint32_t>(DEVICE_RATE));
    std::atomic<double> producer_time { 0.0 };
    std::atomic<double> consumer_time { 0.0 };
    uint64_t refused = 0;
    uint64_t accepted_frames = 0;

    std::thread producer_thread([&, &producer = producer] {
        // Values start after the initial silence so they are never 0.
        uint64_t next_value = 1;
        for (uint64_t blocks = 1; producer_time.load() < SECONDS; ++blocks) {
            double const t = static_cast<double>(blocks * BLOCK) / PRODUCER_RATE;
            while (t > consumer_time.load() + SLACK && consumer_time.load() < SECONDS)
                std::this_thread::yield();
            if (producer.push(ramp_block(next_value, BLOCK))) {
                next_value += BLOCK;
                accepted_frames += BLOCK;
            } else {
                ++refused;
            }
            producer_time.store(t);
        }
    });

    std::vector<float> outputs;
    std::thread consumer_thread([&, &consumer = consumer] {
        std::vector<float> out(2 * CALLBACK);
        for (uint64_t calls = 1; consumer_time.load() < SECONDS; ++calls) {
            double const t = static_cast<double>(calls * CALLBACK) / DEVICE_RATE;
            while (t > producer_time.load() + SLACK && producer_time.load() < SECONDS)
                std::this_thread::yield();
            consumer.fill(out);
            for (size_t i = 0; i < CALLBACK; ++i) {
                ASSERT_EQ(out[2 * i + 1], -out[2 * i]);
                outputs.push_back(out[2 * i]);
            }
            consumer_time.store(t);
        }
    });
    producer_thread.join();
    consumer_thread.join();

    EXPECT_GT(refused, 0u) << "the fast producer should have reached the refusal level";
    // From the first frame fully inside the ramp, consecutive non-silent
    // outputs advance by the step (1 +- 0.5 %), never by 0 or 2.
    size_t i = 0;
    while (i < outputs.size() && outputs[i] < 2.0f)
        ++i;
    ASSERT_LT(i, outputs.size());
    float previous = outputs[i];
    uint64_t checked = 0;
    for (++i; i < outputs.size(); ++i) {
        if (outputs[i] == 0.0f)
            continue;
        float const delta = outputs[i] - previous;
        ASSERT_GT(delta, 0.95f) << "at output " << i;
        ASSERT_LT(delta, 1.05f) << "at output " << i;
        previous = outputs[i];
        ++checked;
    }
    EXPECT_GT(checked, 300'000u);
    EXPECT_LE(previous, static_cast<float>(accepted_frames));
}

} // namespace
} // namespace quillon
