#pragma once

// The lock-free ring that carries rendered stereo frames from the main thread
// (one producer) to the audio device's callback thread (one consumer). The
// consumer resamples from SAMPLE_RATE to the device rate and steers its speed
// slightly so the ring stays about half full.

#include <array>
#include <atomic>
#include <cstdint>
#include <memory>
#include <span>
#include <utility>

#include "core/sample_rate.h"

namespace quillon::audio_output {

class AudioProducer;
class AudioConsumer;

class AudioRing {
public:
    static constexpr uint64_t CAPACITY = 11'200;
    static constexpr uint64_t TARGET_FILL = 5'600;
    // Blocks are refused while this many frames wait.
    static constexpr uint64_t REFUSE_FILL = 8'000;
    static constexpr double INTEGRAL_GAIN = 0.0005;
    static constexpr double PROPORTIONAL_GAIN = 0.01;
    static constexpr double CORRECTION_LIMIT = 0.005;

    // The output rate is the rate the device granted; it must be above 0.
    static std::pair<AudioProducer, AudioConsumer> create(uint32_t output_rate);

private:
    friend class AudioProducer;
    friend class AudioConsumer;

    struct StereoFrame {
        float left = 0.0f;
        float right = 0.0f;
    };

    std::array<StereoFrame, CAPACITY> m_frames {};
    // Single writer each: `write` by the producer, `read` by the consumer.
    std::atomic<uint64_t> m_read { 0 };
    std::atomic<uint64_t> m_write { TARGET_FILL };
    std::atomic<uint64_t> m_underruns { 0 };
};

class AudioProducer {
public:
    // Interleaved stereo floats (even length). Queues the whole block, or
    // nothing when the ring is too full for it; answers which.
    bool push(std::span<float const> interleaved);
    uint64_t queued_frames() const;
    uint64_t underrun_frames() const;

private:
    friend class AudioRing;
    explicit AudioProducer(std::shared_ptr<AudioRing> ring)
        : m_ring(std::move(ring))
    {
    }
    std::shared_ptr<AudioRing> m_ring;
};

class AudioConsumer {
public:
    // Fills the whole interleaved stereo output (even length) at the device
    // rate; frames the ring cannot supply are silent and count as underruns.
    void fill(std::span<float> interleaved);

private:
    friend class AudioRing;
    AudioConsumer(std::shared_ptr<AudioRing> ring, double output_rate)
        : m_ring(std::move(ring))
        , m_output_rate(output_rate)
    {
    }
    std::shared_ptr<AudioRing> m_ring;
    double m_fraction = 0.0;
    double m_integral = 0.0;
    double m_output_rate;
};

} // namespace quillon::audio_output
