// The track interpreter on small hand-written tracks in an otherwise empty image.

#include "rom/image.h"
#include "sound/channel.h"
#include "sound/rom_layout.h"
#include "sound/sequencer.h"
#include "support/bytes.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quillon::sound {
namespace {

// Where each case's track starts, unless it gives its own address.
constexpr uint64_t TRACK = 0x1000;
// Where envelopes() copies envelope bytes, away from the track at $1000.
constexpr uint64_t ENVELOPE = 0x2000;

// A zero-filled $100000-byte image with an empty DacTable and a default DriverState, passed to
// step_track together with a test's channel.
struct TrackRom {
    rom::RomImage image = rom::RomImage(0x100000, 0);
    DacTable dac;
    DriverState driver;

    explicit TrackRom(std::vector<uint8_t> const& track, uint64_t at = TRACK)
    {
        // The copy is not bounds-checked: at plus the track's length must stay within $100000. The
        // cases at $FFFFF carry a single byte.
        std::copy(track.begin(), track.end(), image.begin() + static_cast<std::ptrdiff_t>(at));
        // Divider and F-number tables with a tone for every note.
        for (uint64_t i = 0; i < 256; i += 2)
            image[PSG_DIVIDERS + i + 1] = 0x80;
        for (uint64_t i = 0; i < 24; i += 2)
            image[FM_FNUMBERS + i] = 0x02;
    }

    void put_long(uint64_t at, uint32_t value) { test_support::put_long(image, at, value); }

    // Every pitch, PSG volume and panning envelope points at these bytes.
    void envelopes(std::vector<uint8_t> const& bytes)
    {
        std::copy(bytes.begin(), bytes.end(), image.begin() + ENVELOPE);
        // Aims all 8 pitch, 10 PSG and 3 panning slots at the same bytes. Any index within those
        // counts reads them, so the Errors cases can name index 9 or 11 to go past a table.
        for (int k = 0; k < 8; ++k)
            put_long(PITCH_ENVELOPES + 4 * k, ENVELOPE);
        for (int k = 0; k < 10; ++k)
            put_long(PSG_ENVELOPES + 4 * k, ENVELOPE);
        for (int k = 0; k < 3; ++k)
            put_long(PAN_ENVELOPES + 4 * k, ENVELOPE);
    }

    // Each call is one tick for the channel. Tests either let duration_left run down or set it to
    // 1 to make the next call read on.
    Result<void> step(SoundChannel& channel) { return step_track(channel, image, dac, driver); }
};

// Sets only kind, position, multiplier and active. Every other field keeps its default, and tests
// set further fields where a case needs them.
SoundChannel channel_at(ChannelKind kind, uint64_t position = TRACK, uint8_t multiplier = 1)
{
    SoundChannel channel;
    channel.kind = kind;
    channel.position = position;
    channel.multiplier = multiplier;
    channel.active = true;
    return channel;
}

TEST(TrackSequencer, Durations)
{
    struct Case {
        char const* name;
        std::vector<uint8_t> track;
        uint8_t multiplier;
        uint16_t duration_left;
        uint64_t position_after;
    };
    // $40 × 4 = 256, which wraps to 0 and so lasts 256 ticks. $05 × 3 = 15. $FA $02 ahead of
    // duration $0A gives 20 ticks rather than 10.
    Case const cases[] = {
        { "a duration byte of 0 lasts 256 ticks", { 0x00 }, 1, 256, TRACK + 1 },
        { "a product of 0 modulo 256 lasts 256 ticks", { 0xA0, 0x40 }, 4, 256, TRACK + 2 },
        { "the multiplier scales the duration", { 0xA0, 0x05 }, 3, 15, TRACK + 2 },
        { "a note followed by a note reuses the last duration", { 0xA0, 0xA2, 0x01 }, 1, 7, TRACK + 1 },
        { "commands before the duration run first", { 0xFA, 0x02, 0x0A }, 1, 20, TRACK + 3 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        TrackRom rom(c.track);
        SoundChannel channel = channel_at(ChannelKind::Fm, TRACK, c.multiplier);
        // Seeds the reused duration: the case where a note follows a note expects this 7 and stops
        // just after $A0.
        channel.last_duration = 7;
        ASSERT_TRUE(rom.step(channel));
        EXPECT_EQ(channel.duration_left, c.duration_left);
        EXPECT_EQ(channel.position, c.position_after);
    }
}

TEST(TrackSequencer, Errors)
{
    // A track calling itself nests one level a call.
    std::vector<uint8_t> self_call = { 0xF8, 0xFF, 0xFE };
    // 1,024 copies of one command with no duration. The expected message names $001400, which is
    // $1000 + 1,024.
    std::vector<uint8_t> stuck(1'024, 0xFC);
    struct Case {
        char const* name;
        ChannelKind kind;
        std::vector<uint8_t> track;
        std::vector<uint8_t> envelope;
        std::string message;
        uint64_t at = TRACK;
    };
    Case const cases[] = {
        { "1,024 commands without a duration",
          ChannelKind::Fm,
          stuck,
          {},
          "sequence made no timed progress near $001400" },
        { "loop index 8",
          ChannelKind::Fm,
          { 0xF7, 0x08, 0x02, 0x00, 0x00 },
          {},
          "sequence loop index exceeds track storage" },
        { "a ninth nested call", ChannelKind::Fm, self_call, {}, "sequence call stack overflow" },
        { "a return with nothing pushed", ChannelKind::Fm, { 0xF9 }, {}, "sequence return with empty stack" },
        { "a jump past the image", ChannelKind::Fm, { 0xF6, 0x7F, 0x00 }, {}, "sequence branch outside ROM", 0xFFF00 },
        { "a jump before the image", ChannelKind::Fm, { 0xF6, 0x80, 0x00 }, {}, "sequence branch outside ROM" },
        { "a cut-off branch offset", ChannelKind::Fm, { 0xF6, 0x00 }, {}, "truncated ROM word at $0fffff", 0xFFFFE },
        { "a note at the image's end", ChannelKind::Fm, { 0xA0 }, {}, "truncated ROM byte at $100000", 0xFFFFF },
        { "FM3 pitch index 4", ChannelKind::Fm, { 0xFE, 0x00, 0x04, 0x00, 0x00 }, {}, "invalid FM3 pitch index" },
        { "extended command 5", ChannelKind::Fm, { 0xFF, 0x05 }, {}, "unknown extended sound command $05 at $001000" },
        { "pitch envelope 9", ChannelKind::Fm, { 0xF4, 0x09, 0xA0, 0x05 }, {}, "unverified pitch envelope 9" },
        { "a pitch envelope that only restarts",
          ChannelKind::Fm,
          { 0xF4, 0x01, 0xA0, 0x05 },
          { 0x84, 0x01, 0x80 },
          "pitch envelope has no timed progress" },
        { "PSG envelope 11", ChannelKind::Psg, { 0xF5, 0x0B, 0xA0, 0x05 }, {}, "unverified PSG envelope index" },
        { "a PSG envelope that only jumps",
          ChannelKind::Psg,
          { 0xF5, 0x01, 0xA0, 0x05 },
          { 0x82, 0x00 },
          "PSG envelope has no timed progress" },
        { "a panning envelope of index 0",
          ChannelKind::Fm,
          { 0xE4, 0x01, 0x00, 0x00, 0x00, 0x01, 0xA0, 0x05 },
          {},
          "invalid panning envelope" },
        { "DAC note $87", ChannelKind::Dac, { 0x87, 0x05 }, {}, "invalid DAC sample ID $87" },
        { "a DAC note with bit 3 set and no sample $85",
          ChannelKind::Dac,
          { 0x88, 0x05 },
          {},
          "invalid DAC sample ID $85" },
    };
    // Each case places its track at c.at and steps once, expecting the exact message. Envelope
    // bytes are copied only when a case lists some.
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        TrackRom rom(c.track, c.at);
        if (!c.envelope.empty())
            rom.envelopes(c.envelope);
        SoundChannel channel = channel_at(c.kind, c.at);
        auto const result = rom.step(channel);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.message);
    }
}

TEST(TrackSequencer, LoopWithCountZeroRunsTheBody256Times)
{
    // body: duration 1; then loop 0 with count 0 back to the body; then duration 2.
    TrackRom rom({ 0x01, 0xF7, 0x00, 0x00, 0xFF, 0xFB, 0x02 });
    SoundChannel channel = channel_at(ChannelKind::Fm);
    int calls = 0;
    // The cap of 1,000 stops a loop that never reaches duration 2.
    while (channel.last_duration != 2 && calls < 1'000) {
        channel.duration_left = 1;
        ASSERT_TRUE(rom.step(channel));
        ++calls;
    }
    EXPECT_EQ(calls, 257);
}

TEST(TrackSequencer, CallAndReturn)
{
    // call the subroutine at +6; then duration 3. Subroutine: duration 5, return.
    TrackRom rom({ 0xF8, 0x00, 0x05, 0x03, 0x00, 0x00, 0x00, 0x05, 0xF9 });
    SoundChannel channel = channel_at(ChannelKind::Fm);
    // One step enters the subroutine and reads its duration. The next returns and reads the 3,
    // bringing call_depth back to 0.
    ASSERT_TRUE(rom.step(channel));
    EXPECT_EQ(channel.last_duration, 5);
    EXPECT_EQ(channel.call_depth, 1);
    channel.duration_left = 1;
    ASSERT_TRUE(rom.step(channel));
    EXPECT_EQ(channel.last_duration, 3);
    EXPECT_EQ(channel.call_depth, 0);
}

TEST(TrackSequencer, TieKeepsTheKeyOnAndFollowsTheNewPitch)
{
    // A slow attack, so a restart would show; note $A0, then $E7 and note $A5.
    TrackRom rom({ 0xA0, 0x02, 0xE7, 0xA5, 0x02 });
    SoundChannel channel = channel_at(ChannelKind::Fm);
    for (FmOperator& op : channel.operators)
        op.ks_ar = 4;
    ASSERT_TRUE(rom.step(channel));
    uint16_t const first = channel.freq_word;
    for (FmOperator& op : channel.operators) {
        op.level = 500; // part-way through the attack
        op.phase = 1234;
    }
    // The first of these calls only counts down the 2-tick note. The second reads $E7 and the note
    // $A5.
    ASSERT_TRUE(rom.step(channel));
    ASSERT_TRUE(rom.step(channel));
    EXPECT_TRUE(channel.keyed);
    EXPECT_EQ(channel.last_note, 0xA5);
    EXPECT_NE(channel.freq_word, first);
    for (FmOperator const& op : channel.operators) {
        EXPECT_EQ(op.level, 500);
        EXPECT_EQ(op.phase, 1234u);
        EXPECT_EQ(op.eg_phase, EgPhase::Attack);
    }
}

TEST(TrackSequencer, PitchEnvelopeScaleStartsAtZeroWithEveryNote)
{
    struct Case {
        char const* name;
        std::vector<uint8_t> envelope;
        int16_t offset;
    };
    Case const cases[] = {
        { "a value before any scale gives 0", { 0x05, 0x81 }, 0 },
        { "scale 3 times value -2", { 0x84, 0x03, 0xFE, 0x81 }, -6 },
        { "a jump skips the value after it", { 0x84, 0x02, 0x82, 0x05, 0x7F, 0x10 }, 32 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        TrackRom rom({ 0xF4, 0x01, 0xA0, 0x05 });
        rom.envelopes(c.envelope);
        SoundChannel channel = channel_at(ChannelKind::Fm);
        ASSERT_TRUE(rom.step(channel));
        EXPECT_EQ(channel.pitch_offset, c.offset);
    }
}

TEST(TrackSequencer, EnvelopeHoldRereadsTheValueBeforeIt)
{
    // Duration $10 keeps one note across all five steps, so only the envelope moves.
    TrackRom rom({ 0xF5, 0x01, 0xA0, 0x10 });
    rom.envelopes({ 0x02, 0x05, 0x81 });
    SoundChannel channel = channel_at(ChannelKind::Psg);
    std::vector<int> levels;
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(rom.step(channel));
        levels.push_back(channel.psg_env_level);
    }
    // The step after 2 reads 5, and the $81 that follows makes every later step read 5 again.
    EXPECT_EQ(levels, (std::vector<int> { 2, 5, 5, 5, 5 }));
}

TEST(TrackSequencer, NoiseChannelWithoutANoteSoundsOnTheRest)
{
    // Only the low two bits matter: $07 and $03 both have them at 3 and stay unkeyed, while $04 to
    // $06 sound on the rest.
    for (uint8_t control : { 0x04, 0x05, 0x06, 0x07, 0x03 }) {
        SCOPED_TRACE(int { control });
        TrackRom rom({ 0xF3, control, 0x05 });
        SoundChannel channel = channel_at(ChannelKind::Psg);
        ASSERT_TRUE(rom.step(channel));
        EXPECT_EQ(channel.keyed, (control & 3) != 3);
    }
}

TEST(TrackSequencer, CommandsThatDoNothingStillConsumeTheirOperands)
{
    struct Case {
        char const* name;
        ChannelKind kind;
        std::vector<uint8_t> track;
    };
    // Every track ends in duration 5, so last_duration is 5 only if the ignored command took
    // exactly its two operand bytes.
    Case const cases[] = {
        { "$EE with a register other than $22", ChannelKind::Fm, { 0xEE, 0x30, 0x55, 0x05 } },
        { "$ED on a PSG channel", ChannelKind::Psg, { 0xED, 0x40, 0x7F, 0x05 } },
        { "$ED on the DAC channel", ChannelKind::Dac, { 0xED, 0x40, 0x7F, 0x05 } },
        { "$ED with a register below $30", ChannelKind::Fm, { 0xED, 0x22, 0x7F, 0x05 } },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        TrackRom rom(c.track);
        SoundChannel channel = channel_at(c.kind);
        SoundChannel const before = channel;
        ASSERT_TRUE(rom.step(channel));
        EXPECT_EQ(channel.last_duration, 5);
        EXPECT_EQ(rom.driver.lfo_register, 0);
        for (size_t i = 0; i < 4; ++i)
            EXPECT_EQ(channel.operators[i].tl, before.operators[i].tl);
    }
}

TEST(TrackSequencer, FmRegisterWritesReachTheRightOperator)
{
    // Register slots run operator 0, 2, 1, 3.
    TrackRom rom({ 0xED, 0x44, 0x11, 0xED, 0x48, 0x22, 0xED, 0x9C, 0xFF, 0xED, 0xB0, 0x3D, 0xED, 0xB4, 0x7F, 0x05 });
    SoundChannel channel = channel_at(ChannelKind::Fm);
    ASSERT_TRUE(rom.step(channel));
    EXPECT_EQ(channel.operators[2].tl, 0x11);
    EXPECT_EQ(channel.operators[1].tl, 0x22);
    EXPECT_EQ(channel.operators[3].ssg_eg, 0x0F);
    EXPECT_EQ(channel.algorithm, 5);
    EXPECT_EQ(channel.feedback, 7);
    EXPECT_EQ(channel.pan, 0x40);
    EXPECT_EQ(channel.ams_pms, 0x37);
}

TEST(TrackSequencer, TimeoutKeysTheNoteOffEarly)
{
    // $E8 $03 keys the 10-tick note off after 3 steps while it still runs.
    TrackRom rom({ 0xE8, 0x03, 0xA0, 0x0A });
    SoundChannel channel = channel_at(ChannelKind::Fm);
    std::vector<bool> keyed;
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(rom.step(channel));
        keyed.push_back(channel.keyed);
    }
    EXPECT_EQ(keyed, (std::vector<bool> { true, true, true, false, false }));
}

TEST(TrackSequencer, EndOfTrackStopsTheChannel)
{
    // $E3 and $F2 end a track the same way.
    for (uint8_t end : { 0xE3, 0xF2 }) {
        TrackRom rom({ 0xA0, 0x01, end });
        SoundChannel channel = channel_at(ChannelKind::Fm);
        ASSERT_TRUE(rom.step(channel));
        ASSERT_TRUE(rom.step(channel));
        EXPECT_FALSE(channel.active);
        EXPECT_TRUE(channel.ended);
        EXPECT_FALSE(channel.keyed);
        uint64_t const position = channel.position;
        // A step after the end leaves the position where it stopped.
        ASSERT_TRUE(rom.step(channel));
        EXPECT_EQ(channel.position, position);
    }
}

} // namespace
} // namespace quillon::sound
