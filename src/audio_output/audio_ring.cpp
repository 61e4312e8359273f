/*
 * Moves stereo frames from one producer to one consumer through a fixed ring indexed by two
 * ever-growing frame counters. A slot is a counter modulo CAPACITY, and write - read is the fill.
 * The producer copies whole blocks in or refuses them. The consumer reads with linear
 * interpolation at a step steered by a proportional-integral term on the fill error, which pulls
 * the fill back toward TARGET_FILL. The write counter starts at TARGET_FILL, so the first frames
 * read are the ring's zeroed, silent slots.
 */
#include "audio_output/audio_ring.h"

#include <algorithm>
#include <cassert>
#include <cmath>

namespace quillon::audio_output {

std::pair<AudioProducer, AudioConsumer> AudioRing::create(uint32_t output_rate)
{
    assert(output_rate > 0);
    // Both ends hold the one ring through shared_ptr, so it lives until the later of the two ends
    // is destroyed.
    auto ring = std::make_shared<AudioRing>();
    // A zero rate would divide by zero in the consumer; treat it as the input rate.
    double rate = static_cast<double>(output_rate > 0 ? output_rate : SAMPLE_RATE);
    return { AudioProducer(ring), AudioConsumer(ring, rate) };
}

bool AudioProducer::push(std::span<float const> interleaved)
{
    assert(interleaved.size() % 2 == 0);
    AudioRing& ring = *m_ring;
    uint64_t const frames = interleaved.size() / 2;
    // Only the producer writes m_write, so reading its own value needs no ordering.
    uint64_t const write = ring.m_write.load(std::memory_order_relaxed);
    // Acquire: the consumer has finished reading every slot below `read`.
    uint64_t const read = ring.m_read.load(std::memory_order_acquire);
    uint64_t const queued = write - read;
    // Example: with 7000 frames queued, 4200 slots are free, so a 5000-frame block is refused and
    // a 4000-frame block is taken, leaving 11000 queued. From 8000 queued on, every block is
    // refused.
    if (queued >= AudioRing::REFUSE_FILL || AudioRing::CAPACITY - queued < frames)
        return false;
    for (uint64_t i = 0; i < frames; ++i) {
        auto& slot = ring.m_frames[(write + i) % AudioRing::CAPACITY];
        slot.left = interleaved[2 * i];
        slot.right = interleaved[2 * i + 1];
    }
    // Release: the slots are written before the consumer can see them.
    ring.m_write.store(write + frames, std::memory_order_release);
    return true;
}

uint64_t AudioProducer::queued_frames() const
{
    uint64_t const write = m_ring->m_write.load(std::memory_order_relaxed);
    return write - m_ring->m_read.load(std::memory_order_acquire);
}

uint64_t AudioProducer::underrun_frames() const { return m_ring->m_underruns.load(std::memory_order_acquire); }

void AudioConsumer::fill(std::span<float> interleaved)
{
    assert(interleaved.size() % 2 == 0);
    AudioRing& ring = *m_ring;
    uint64_t const frames = interleaved.size() / 2;
    if (interleaved.size() % 2 != 0)
        interleaved.back() = 0.0f;

    uint64_t read = ring.m_read.load(std::memory_order_relaxed);
    // Acquire: every slot below `write` is fully written.
    uint64_t const write = ring.m_write.load(std::memory_order_acquire);
    // The error is the fill's offset as a share of the target: 8400 queued gives (8400 - 5600) /
    // 5600 = 0.5.
    double const error = (static_cast<double>(write - read) - static_cast<double>(AudioRing::TARGET_FILL))
        / static_cast<double>(AudioRing::TARGET_FILL);
    // The integral grows by the error times the seconds this call covers, scaled by INTEGRAL_GAIN:
    // 480 frames at 48000 Hz with error 0.5 add 0.0000025.
    m_integral = std::clamp(m_integral + static_cast<double>(frames) * error / m_output_rate * AudioRing::INTEGRAL_GAIN,
                            -AudioRing::CORRECTION_LIMIT, AudioRing::CORRECTION_LIMIT);

    uint64_t underruns = 0;
    if (frames > 0) {
        double const correction = std::clamp(error * AudioRing::PROPORTIONAL_GAIN + m_integral,
                                             -AudioRing::CORRECTION_LIMIT, AudioRing::CORRECTION_LIMIT);
        // Error 0.5 alone gives 0.005, already the limit, so the read step is never more than 0.5
        // percent off the plain SAMPLE_RATE to output-rate ratio.
        double const step = (1.0 + correction) * SAMPLE_RATE / m_output_rate;
        for (uint64_t i = 0; i < frames; ++i) {
            double const g = step + m_fraction;
            uint64_t const advance = g > 0.0 ? static_cast<uint64_t>(std::floor(g)) : 0;
            // One frame beyond the one read is needed for the interpolation.
            if (write - read < std::max<uint64_t>(advance, 1) + 1) {
                // An underrun leaves read and m_fraction untouched, so the next output frame
                // retries the same position.
                interleaved[2 * i] = 0.0f;
                interleaved[2 * i + 1] = 0.0f;
                ++underruns;
                continue;
            }
            auto const& x0 = ring.m_frames[read % AudioRing::CAPACITY];
            auto const& x1 = ring.m_frames[(read + 1) % AudioRing::CAPACITY];
            // t is the fraction before this step, so the sample lies between frames read and read
            // + 1.
            float const t = static_cast<float>(m_fraction);
            interleaved[2 * i] = x0.left + t * (x1.left - x0.left);
            interleaved[2 * i + 1] = x0.right + t * (x1.right - x0.right);
            m_fraction = g - static_cast<double>(advance);
            read += advance;
        }
    }
    // Release: the slots below `read` are no longer looked at.
    ring.m_read.store(read, std::memory_order_release);
    ring.m_underruns.fetch_add(underruns, std::memory_order_acq_rel);
}

} // namespace quillon::audio_output
