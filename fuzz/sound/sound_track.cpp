// Arbitrary bytes as track, envelope and DPCM data: the sequencer and the
// voices must never crash, loop forever or misbehave on them.

#include "rom/image.h"
#include "sound/channel.h"
#include "sound/dac.h"
#include "sound/psg.h"
#include "sound/rom_layout.h"
#include "sound/sequencer.h"
#include "sound/ym2612.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

using namespace quillon;
using namespace quillon::sound;

namespace {

constexpr uint64_t DATA = 0x80000;

void put_long(rom::RomImage& image, uint64_t at, uint32_t value)
{
    for (int i = 0; i < 4; ++i)
        image[at + i] = static_cast<uint8_t>(value >> (24 - 8 * i));
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    // A short image, so branches and envelopes can run off its end.
    static rom::RomImage image(DATA + 0x1000, 0);
    std::fill(image.begin() + DATA, image.end(), 0);
    size_t const n = std::min<size_t>(size, 0x1000);
    std::copy(data, data + n, image.begin() + DATA);
    // Every envelope points into the fuzz data; the tables read it as words.
    for (int k = 0; k < 8; ++k)
        put_long(image, PITCH_ENVELOPES + 4 * k, static_cast<uint32_t>(DATA + 64 * k));
    for (int k = 0; k < 10; ++k)
        put_long(image, PSG_ENVELOPES + 4 * k, static_cast<uint32_t>(DATA + 32 * k));
    for (int k = 0; k < 3; ++k)
        put_long(image, PAN_ENVELOPES + 4 * k, static_cast<uint32_t>(DATA + 16 * k));

    DacTable dac;
    for (size_t i = 0; i < dac.size(); ++i)
        if (i % 3 == 0)
            dac[i] = DacSample { std::make_shared<std::vector<int16_t> const>(
                                     decode_dpcm({ data, std::min<size_t>(size, 64) })),
                                 static_cast<uint8_t>(size) };

    for (ChannelKind kind : { ChannelKind::Dac, ChannelKind::Fm, ChannelKind::Psg }) {
        SoundChannel channel;
        channel.kind = kind;
        channel.position = DATA;
        channel.voice_table = DATA + 7;
        channel.multiplier = 1;
        channel.active = true;
        DriverState driver;
        ChipClocks clocks;
        for (int tick = 0; tick < 64; ++tick) {
            if (!step_track(channel, image, dac, driver))
                break;
            for (int sample = 0; sample < 8; ++sample)
                render_channel(channel, clocks.advance(driver.lfo_register));
        }
    }
    return 0;
}
