// The player on the default fixture's sound data, and on variants of it.

#include "fixture/default_fixture.h"
#include "fixture/sound_data.h"
#include "rom_regions/regions.h"
#include "sound/cue.h"
#include "sound/dac.h"
#include "sound/headers.h"
#include "sound/player.h"
#include "sound/rom_layout.h"
#include "support/bytes.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

namespace quillon::sound {
namespace {

using fixture::sound_data::TrackWriter;
namespace sd = fixture::sound_data;

// At 48,000 Hz, 800 stereo frames are 1/60 s, the span of one driver tick that
// OneDriverTickPer800Frames checks. Buffers sized from it match whole ticks only at the default 48
// kHz rate.
constexpr size_t TICK_FRAMES = 800;

// The default fixture with music or effects of a test's own, forged to the US CRC.
class SoundRom {
public:
    // begin runs once here, before any place() call a test makes, so every header and track a case
    // adds goes into the block it names.
    SoundRom()
        : m_builder(fixture::default_fixture_builder())
    {
        m_builder.begin("test sound data");
    }

    // Returns the address the builder chose for the bytes. music() and effect() hand it back so
    // set_music or set_sfx can point a command's slot at it.
    uint64_t place(std::vector<uint8_t> const& bytes) { return m_builder.place(bytes); }
    uint64_t place_at_end(std::vector<uint8_t> const& bytes)
    {
        // Passes the builder its extra placement arguments unchanged. Its one caller uses it for a
        // header whose offsets must reach past the image.
        return m_builder.place(bytes, 1, 0xFF000, fixture::FORGE_AT);
    }

    // A music header: FM and PSG tracks given as writers; tempo and multiplier.
    uint64_t music(std::vector<TrackWriter> const& fm, std::vector<TrackWriter> const& psg, uint8_t tempo = 0,
                   uint8_t multiplier = 1)
    {
        // The blob collects the header, then each track, then the 25 zero bytes that word 0 points
        // at. Every set_word stores the position that append returned, cut to 16 bits.
        sd::SoundBlob blob;
        // Six fixed bytes, a 4-byte entry per FM track and a 6-byte entry per PSG track. For
        // example, 2 FM and 1 PSG give 6 + 8 + 6 = 20 bytes, with FM words at 6 and 10 and the PSG
        // word at 14.
        std::vector<uint8_t> header(6 + 4 * fm.size() + 6 * psg.size());
        header[2] = static_cast<uint8_t>(fm.size());
        header[3] = static_cast<uint8_t>(psg.size());
        header[4] = multiplier;
        header[5] = tempo;
        blob.append(header);
        for (size_t i = 0; i < fm.size(); ++i)
            blob.set_word(6 + 4 * i, static_cast<uint16_t>(blob.append(fm[i])));
        for (size_t j = 0; j < psg.size(); ++j)
            blob.set_word(6 + 4 * fm.size() + 6 * j, static_cast<uint16_t>(blob.append(psg[j])));
        // Word 0 is filled last, so the 25 zero bytes, which DescribeListsEveryHeader prints as
        // instruments, sit after every track.
        blob.set_word(0, static_cast<uint16_t>(blob.append(std::vector<uint8_t>(25, 0))));
        return place(blob.finish());
    }

    // An effect header: (hardware id, track) per channel, all starting active.
    uint64_t effect(std::vector<std::pair<uint8_t, TrackWriter>> const& channels)
    {
        sd::SoundBlob blob;
        // Four fixed bytes, then one 6-byte entry per channel. Byte 2 is fixed at 1 and byte 3
        // holds the channel count.
        std::vector<uint8_t> header(4 + 6 * channels.size());
        header[2] = 1;
        header[3] = static_cast<uint8_t>(channels.size());
        blob.append(header);
        for (size_t k = 0; k < channels.size(); ++k)
            blob.set_word(4 + 6 * k + 2, static_cast<uint16_t>(blob.append(channels[k].second)));
        blob.set_word(0, static_cast<uint16_t>(blob.append(std::vector<uint8_t>(25, 0))));
        std::vector<uint8_t> data = blob.finish();
        // The flag $80 and the hardware id are written into the finished bytes, after finish, at
        // the same offsets the header vector reserved.
        for (size_t k = 0; k < channels.size(); ++k) {
            data[4 + 6 * k] = 0x80;
            data[4 + 6 * k + 1] = channels[k].first;
        }
        return place(data);
    }

    // Patches applied after the build (they replace default bytes), then the CRC forged again.
    void patch_long(uint64_t at, uint32_t value) { m_longs.emplace_back(at, value); }
    void patch_byte(uint64_t at, uint8_t value) { m_bytes.emplace_back(at, value); }
    void set_music(uint8_t command, uint64_t header)
    {
        // Each music command owns one 4-byte slot counted from FIRST_MUSIC. For example, command
        // FIRST_MUSIC + 2 patches MUSIC_POINTERS + 8. The header address is cut to 32 bits.
        patch_long(MUSIC_POINTERS + 4u * (command - FIRST_MUSIC), static_cast<uint32_t>(header));
    }
    void set_sfx(uint8_t command, uint64_t header)
    {
        // The same slot arithmetic for effects, counted from FIRST_SFX in SFX_POINTERS.
        patch_long(SFX_POINTERS + 4u * (command - FIRST_SFX), static_cast<uint32_t>(header));
    }

    rom::RomImage build() const
    {
        // A failed build records the error and yields an empty image, so the case goes on and
        // fails again when SoundPlayer::create refuses that image.
        auto built = m_builder.build(std::nullopt);
        if (!built) {
            ADD_FAILURE() << built.error();
            return {};
        }
        rom::RomImage image = std::move(built).value();
        // Long patches are applied before byte patches, so a byte patch that overlaps a long one
        // wins.
        for (auto [at, value] : m_longs)
            test_support::put_long(image, at, value);
        for (auto [at, value] : m_bytes)
            image[at] = value;
        // Forging comes after every patch because each patch changes the checksum. The last check
        // in BadSoundDataFailsConstruction shows that create refuses an image whose CRC no longer
        // matches.
        fixture::forge_crc(image, rom_regions::US_CRC);
        return image;
    }

private:
    fixture::RomBuilder m_builder;
    // Pending long and byte patches, in the order they were requested. build() applies them to a
    // copy and leaves the builder untouched.
    std::vector<std::pair<uint64_t, uint32_t>> m_longs;
    std::vector<std::pair<uint64_t, uint8_t>> m_bytes;
};

// Aborts after recording the error, because the caller needs a player by value and none exists.
SoundPlayer make_player(rom::RomBytes rom, uint32_t rate = 48'000)
{
    auto player = SoundPlayer::create(rom, rate);
    if (!player) {
        ADD_FAILURE() << player.error();
        std::abort();
    }
    return std::move(player).value();
}

// Renders whole driver ticks at 48 kHz; the first error fails the test.
std::vector<int16_t> render_ticks(SoundPlayer& player, size_t ticks)
{
    // Interleaved stereo takes two int16 values per frame, so 3 ticks need 2 × 800 × 3 = 4,800
    // samples.
    std::vector<int16_t> samples(2 * TICK_FRAMES * ticks);
    auto result = player.render(samples);
    // error() is read only when the render failed.
    EXPECT_TRUE(result) << (result ? "" : result.error());
    return samples;
}

bool all_zero(std::span<int16_t const> samples)
{
    // Returns true for an empty span.
    return std::all_of(samples.begin(), samples.end(), [](int16_t s) { return s == 0; });
}

// Both ends of 8,000..192,000 Hz are accepted, and one hertz past either end is refused with the
// same message.
TEST(SoundPlayer, ConstructionChecks)
{
    struct Case {
        char const* name;
        uint32_t rate;
        char const* message;
    };
    Case const cases[] = {
        { "8,000 Hz is the lowest rate", 8'000, nullptr },
        { "192,000 Hz the highest", 192'000, nullptr },
        { "7,999 Hz is refused", 7'999, "sound sample rate must be 8000..192000 Hz" },
        { "192,001 Hz is refused", 192'001, "sound sample rate must be 8000..192000 Hz" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        auto player = SoundPlayer::create(fixture::default_fixture(), c.rate);
        if (c.message) {
            ASSERT_FALSE(player);
            EXPECT_EQ(player.error(), c.message);
        } else {
            EXPECT_TRUE(player);
        }
    }
}

// Each case builds a forged image and expects create itself to fail. Sound data is checked when
// the player is built, even for headers no command ever plays.
TEST(SoundPlayer, BadSoundDataFailsConstruction)
{
    struct Case {
        char const* name;
        void (*setup)(SoundRom&);
        std::string message;
    };
    Case const cases[] = {
        { "an effect never played whose voices lie outside the image",
          [](SoundRom& rom) {
              // The header's first word, $FFFF, gives offsets that the placement at the end
              // carries past the image.
              uint64_t const h = rom.place_at_end({ 0xFF, 0xFF, 0x01, 0x00 });
              rom.set_sfx(0xD0, h);
          },
          "sound header references outside ROM" },
        { "a music header cut off by the image's end",
          [](SoundRom& rom) { rom.patch_long(MUSIC_POINTERS + 4 * 5, 0xFFFFF); }, "truncated ROM word at $0fffff" },
        { "a looped DAC descriptor", [](SoundRom& rom) { rom.patch_byte(DAC_DESCRIPTORS_HIGH + 12 * 3 + 4, 1); },
          "looped DAC descriptor $078daa needs an explicit loop policy" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        SoundRom rom;
        c.setup(rom);
        rom::RomImage const image = rom.build();
        auto player = SoundPlayer::create(image, 48'000);
        ASSERT_FALSE(player);
        EXPECT_EQ(player.error(), c.message);
    }
    // A sample ending past the image (only a short image allows it).
    rom::RomImage const& full = fixture::default_fixture();
    // Reading descriptor $9D from a prefix cut at $79000 fails because its sample runs past that
    // shortened end.
    auto const sample = read_dac_descriptor(rom::RomBytes(full).first(0x79000), 0x9D);
    ASSERT_FALSE(sample);
    EXPECT_EQ(sample.error(), "DAC sample outside ROM");
    // An image the program does not recognise has no trusted sound data.
    rom::RomImage unknown = fixture::default_fixture();
    // Flipping one bit without forging the CRC again leaves an image the player refuses.
    unknown[0x200] ^= 1;
    EXPECT_FALSE(SoundPlayer::create(unknown, 48'000));
}

TEST(SoundPlayer, RenderArgumentsAndSilence)
{
    SoundPlayer player = make_player(fixture::default_fixture());
    // Three samples are one and a half stereo frames, so the render is refused before anything
    // runs.
    std::vector<int16_t> odd(3);
    auto const result = player.render(odd);
    ASSERT_FALSE(result);
    EXPECT_EQ(result.error(), "PCM buffer must contain complete stereo frames");

    player.queue_command(sd::TUNE);
    std::vector<int16_t> empty;
    // An empty buffer succeeds and runs no tick, so the queued TUNE is still waiting afterwards.
    ASSERT_TRUE(player.render(empty));
    EXPECT_EQ(player.queued_commands(), 1u) << "an empty render runs no driver tick";

    SoundPlayer quiet = make_player(fixture::default_fixture());
    // With nothing started, 30 ticks render as exact zeros.
    EXPECT_TRUE(all_zero(render_ticks(quiet, 30)));
}

TEST(SoundPlayer, OneDriverTickPer800Frames)
{
    SoundPlayer player = make_player(fixture::default_fixture());
    // Command $00 starts nothing, so only the queue length changes: one command is taken per tick,
    // 5 − 1 = 4, then 4 − 3 = 1.
    for (int i = 0; i < 5; ++i)
        player.queue_command(0x00);
    render_ticks(player, 1);
    EXPECT_EQ(player.queued_commands(), 4u);
    render_ticks(player, 3);
    EXPECT_EQ(player.queued_commands(), 1u);
}

TEST(SoundPlayer, QueueHoldsThe32Newest)
{
    SoundPlayer player = make_player(fixture::default_fixture());
    // The 33rd push drops the oldest entry, so after 32 ticks all the $00 commands are spent and
    // no music ever began.
    player.queue_command(sd::TUNE); // dropped by the 33rd
    for (int i = 0; i < 32; ++i)
        player.queue_command(0x00);
    EXPECT_EQ(player.queued_commands(), 32u);
    render_ticks(player, 32);
    EXPECT_EQ(player.queued_commands(), 0u);
    EXPECT_FALSE(player.current_music());
}

// The tick that runs a music command clears the effects, resets the priority and builds the 10
// channels without stepping them. Only the next tick steps them.
TEST(SoundPlayer, MusicCommandClearsEffectsAndStepsNothingOnItsTick)
{
    SoundPlayer player = make_player(fixture::default_fixture());
    ASSERT_TRUE(player.start_sfx(sd::EFFECT));
    render_ticks(player, 2);
    player.queue_command(sd::TUNE);
    render_ticks(player, 1);
    EXPECT_TRUE(player.sfx().empty());
    EXPECT_EQ(player.sfx_priority(), 0);
    ASSERT_EQ(player.music().size(), 10u);
    for (SoundChannel const& channel : player.music())
        EXPECT_EQ(channel.duration_left, 1) << "not stepped yet";
    EXPECT_EQ(player.current_music(), sd::TUNE);
    render_ticks(player, 1);
    EXPECT_GT(player.music()[1].duration_left, 1);
}

TEST(SoundPlayer, QueuedCommandWinsOverThePendingOne)
{
    // The DAC channel's track asks for "stop all" with $EB, then holds.
    SoundRom rom;
    TrackWriter track;
    // After the $EB command the track holds, so the pending command is the only thing that changes
    // the state on the third tick.
    track.bytes({ 0xEB, 0xFF, 0x80, 0x7F });
    rom.set_music(0x81, rom.music({ track }, {}));
    rom::RomImage const image = rom.build();

    // With nothing queued, the pending stop runs and empties both lists. A queued effect runs in
    // its place, the pending command is discarded, and the music and the effect both remain.
    for (bool queue_first : { false, true }) {
        SCOPED_TRACE(queue_first ? "a queued effect first" : "nothing queued");
        SoundPlayer player = make_player(image);
        player.queue_command(0x81);
        // The first tick takes $81 from the queue and builds the channels. The second steps the
        // track, which sets pending_command.
        render_ticks(player, 2); // start, then the track sets the pending command
        ASSERT_TRUE(player.driver().pending_command);
        if (queue_first)
            player.queue_command(sd::EFFECT);
        render_ticks(player, 1);
        EXPECT_FALSE(player.driver().pending_command);
        EXPECT_EQ(player.music().empty(), !queue_first);
        EXPECT_EQ(player.sfx().empty(), !queue_first);
    }
}

// start_sfx succeeds even when an effect is refused by priority, so each case reads the result
// from the channel list, the priority and the last channel's hardware id.
TEST(SoundPlayer, EffectPriorities)
{
    struct Case {
        char const* name;
        std::vector<uint8_t> effects;
        size_t sfx_channels;
        uint8_t priority;
        uint8_t last_hw;
    };
    Case const cases[] = {
        { "the effect takes its channels and priority", { sd::EFFECT }, 2, sd::EFFECT_PRIORITY, 0xE0 },
        { "a lower priority is refused", { sd::EFFECT, 0x9E }, 2, sd::EFFECT_PRIORITY, 0xE0 },
        { "an equal priority replaces on the same hardware channel",
          { sd::EFFECT, sd::EFFECT },
          2,
          sd::EFFECT_PRIORITY,
          0xE0 },
        { "a higher one plays beside", { 0x9E, sd::EFFECT }, 3, sd::EFFECT_PRIORITY, 0xE0 },
        { "priority $80 always plays and keeps the standing priority",
          { sd::EFFECT, sd::LOUD_EFFECT },
          3,
          sd::EFFECT_PRIORITY,
          0xA0 },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        SoundPlayer player = make_player(fixture::default_fixture());
        for (uint8_t effect : c.effects)
            ASSERT_TRUE(player.start_sfx(effect));
        EXPECT_EQ(player.sfx().size(), c.sfx_channels);
        EXPECT_EQ(player.sfx_priority(), c.priority);
        EXPECT_EQ(player.sfx().back().hw_channel, c.last_hw);
    }
}

// The music and SFX cases sit just outside $81..$9c and $9d..$d8, which DescribeListsEveryHeader
// counts as 28 and 60 headers.
TEST(SoundPlayer, CommandErrors)
{
    struct Case {
        char const* name;
        Result<void> (*run)(SoundPlayer&);
        std::string message;
    };
    Case const cases[] = {
        { "music $80", [](SoundPlayer& p) { return p.start_music(0x80); }, "invalid music command $80" },
        { "music $9d", [](SoundPlayer& p) { return p.start_music(0x9D); }, "invalid music command $9d" },
        { "effect $9c", [](SoundPlayer& p) { return p.start_sfx(0x9C); }, "invalid SFX command $9c" },
        { "effect $d9", [](SoundPlayer& p) { return p.start_sfx(0xD9); }, "invalid SFX command $d9" },
        { "DAC one-shot $d9 (sample $87)",
          [](SoundPlayer& p) {
              // DAC one-shot errors surface from render, not from queue_command, because the
              // command only runs on a tick. The sample ID is the command minus $52: $D9 gives
              // $87, and $F0 gives $9E.
              p.queue_command(0xD9);
              std::vector<int16_t> s(2 * TICK_FRAMES);
              return p.render(s);
          },
          "invalid DAC sample ID $87" },
        { "DAC one-shot $f0 (sample $9e)",
          [](SoundPlayer& p) {
              p.queue_command(0xF0);
              std::vector<int16_t> s(2 * TICK_FRAMES);
              return p.render(s);
          },
          "invalid DAC sample ID $9e" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        SoundPlayer player = make_player(fixture::default_fixture());
        auto const result = c.run(player);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.message);
    }
}

// Construction must pass here, since make_player aborts otherwise, so channel counts are checked
// only when a header is started. Every case builds both headers.
TEST(SoundPlayer, ChannelCountsAreChecked)
{
    struct Case {
        char const* name;
        uint8_t fm, psg, sfx;
        std::string message;
    };
    Case const cases[] = {
        { "8 FM channels", 8, 0, 1, "invalid music channel count" },
        { "4 PSG channels", 1, 4, 1, "invalid music channel count" },
        { "7 effect channels", 1, 0, 7, "invalid SFX channel count" },
    };
    for (auto const& c : cases) {
        SCOPED_TRACE(c.name);
        SoundRom rom;
        TrackWriter rest;
        rest.rest(0x7F);
        rom.set_music(0x81, rom.music(std::vector<TrackWriter>(c.fm, rest), std::vector<TrackWriter>(c.psg, rest)));
        rom.set_sfx(0x9E, rom.effect(std::vector<std::pair<uint8_t, TrackWriter>>(c.sfx, { 0x80, rest })));
        rom::RomImage const image = rom.build();
        SoundPlayer player = make_player(image);
        // Only the 7-channel case starts the effect; the others start the music header with too
        // many FM or PSG tracks.
        auto const result = c.sfx > 6 ? player.start_sfx(0x9E) : player.start_music(0x81);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.message);
    }
}

TEST(SoundPlayer, DacOneShotPlaysTheSampleAtItsRate)
{
    SoundPlayer player = make_player(fixture::default_fixture());
    // By the same minus-$52 rule, $DA plays sample $88, which sits at index $88 − $81 in
    // dac_samples.
    player.queue_command(0xDA);
    render_ticks(player, 1);
    ASSERT_EQ(player.sfx().size(), 1u);
    SoundChannel const& channel = player.sfx()[0];
    EXPECT_EQ(channel.kind, ChannelKind::Dac);
    EXPECT_EQ(channel.hw_channel, 6);
    EXPECT_EQ(channel.dac, player.dac_samples()[0x88 - 0x81]->samples);
    EXPECT_EQ(player.sfx_priority(), sd::DAC_PRIORITY);
}

TEST(SoundPlayer, FadeOutStepsEveryFourTicksAndStopsAtTheHundredSixtieth)
{
    SoundPlayer player = make_player(fixture::default_fixture());
    ASSERT_TRUE(player.start_music(sd::TUNE));
    player.queue_command(0xDA); // a DAC one-shot keeps playing through the fade
    // Two ticks run the DAC one-shot and step the music once. The tick after the $FC is queued
    // runs the fade command itself.
    render_ticks(player, 2);
    player.queue_command(0xFC);
    render_ticks(player, 1);
    ASSERT_EQ(player.sfx().size(), 1u);
    std::vector<int> steps;
    int stopped_at = 0;
    // Counts ticks from the tick after the one that ran $FC. Steps fall on 4, 8, …, 156, which is
    // 39 changes, and the music list empties on tick 160. The loop ends early once it does.
    for (int tick = 1; tick <= 200 && stopped_at == 0; ++tick) {
        uint8_t const before = player.music()[1].volume;
        render_ticks(player, 1);
        if (player.music().empty())
            stopped_at = tick;
        else if (player.music()[1].volume != before)
            steps.push_back(tick);
    }
    EXPECT_EQ(stopped_at, 160);
    ASSERT_EQ(steps.size(), 39u);
    EXPECT_EQ(steps.front(), 4);
    EXPECT_EQ(steps.back(), 156);
}

TEST(SoundPlayer, TempoDelaysTicks)
{
    struct Case {
        uint8_t tempo;
        int ticks_for_three_notes; // notes of 4 ticks each
    };
    // Tempo t: every t-th driver tick holds every note one tick longer.
    Case const cases[] = { { 0, 12 }, { 3, 18 }, { 2, 24 }, { 1, 0 } };
    for (auto const& c : cases) {
        SCOPED_TRACE(int { c.tempo });
        SoundRom rom;
        TrackWriter track;
        track.play(0xA0, 4).play(0xA0, 4).play(0xA0, 4).bytes({ 0xF2 });
        // A long rest fills track 0, so the timed notes sit on music channel 1, the one the loop
        // watches.
        rom.set_music(0x81, rom.music({ TrackWriter().rest(0x7F), track }, {}, c.tempo));
        rom::RomImage const image = rom.build();
        SoundPlayer player = make_player(image);
        ASSERT_TRUE(player.start_music(0x81));
        int ended_at = 0;
        for (int tick = 1; tick <= 60 && ended_at == 0; ++tick) {
            render_ticks(player, 1);
            if (!player.music()[1].active)
                ended_at = tick - 1;
        }
        EXPECT_EQ(ended_at, c.ticks_for_three_notes);
    }
}

TEST(SoundPlayer, EffectTakesOverTheMusicChannelOnItsHardware)
{
    // Music: one PSG tone on $C0. Effect: a rest on $E0 (the same channel) for 20 ticks.
    SoundRom rom;
    TrackWriter tone;
    // The jump lands straight on a second copy of the tone, so channel 2 stays keyed for as long
    // as the test runs.
    tone.play(0xB9, 0x7F).jump("loop").label("loop").play(0xB9, 0x7F);
    TrackWriter rest;
    rest.rest(20).bytes({ 0xF2 });
    // Two rests fill the first PSG entries, so the tone is the third PSG track and music channel
    // 2.
    rom.set_music(0x81, rom.music({}, { TrackWriter().rest(0x7F), TrackWriter().rest(0x7F), tone }));
    rom.set_sfx(0x9E, rom.effect({ { 0xE0, rest } }));
    rom::RomImage const image = rom.build();
    SoundPlayer player = make_player(image);
    ASSERT_TRUE(player.start_music(0x81));
    EXPECT_FALSE(all_zero(render_ticks(player, 5)));
    ASSERT_TRUE(player.start_sfx(0x9E));
    // 18 ticks stay inside the effect's 20-tick rest. Then 4 + 2 more ticks pass its end, and the
    // tone is heard again.
    std::vector<int16_t> const taken = render_ticks(player, 18);
    // After the filter's tail the taken channel is silent.
    EXPECT_TRUE(all_zero(std::span(taken).subspan(2 * 2 * TICK_FRAMES)));
    EXPECT_TRUE(player.music()[2].keyed) << "the music channel still advances";
    render_ticks(player, 4);
    EXPECT_FALSE(all_zero(render_ticks(player, 2)));
}

TEST(SoundPlayer, DacOneShotSilencesTheMusicDacUntilItsSampleEnds)
{
    // Music whose DAC channel (hardware id 6) plays a sample, or rests; then one-shot $DA on id 6.
    std::vector<int16_t> heard[2];
    // Both passes queue $DA on the same tick and record the same 5 ticks. They differ only in
    // whether the music's DAC channel is playing a sample.
    for (int with_music = 0; with_music < 2; ++with_music) {
        SoundRom rom;
        TrackWriter dac;
        if (with_music)
            dac.play(0x81, 0x7F);
        else
            dac.rest(0x7F);
        rom.set_music(0x81, rom.music({ dac }, {}));
        rom::RomImage const image = rom.build();
        SoundPlayer player = make_player(image);
        ASSERT_TRUE(player.start_music(0x81));
        render_ticks(player, 1);
        player.queue_command(0xDA);
        render_ticks(player, 1);
        heard[with_music] = render_ticks(player, 5);
        EXPECT_FALSE(all_zero(heard[with_music]));
        if (with_music) {
            // dac_position is still short of the sample's length, so the music sample keeps
            // running underneath even though it is not heard.
            EXPECT_LT(player.music()[0].dac_position, static_cast<double>(player.music()[0].dac->size()))
                << "still playing";
        }
    }
    EXPECT_EQ(heard[0], heard[1]) << "the music's DAC sample is not heard under the one-shot";
}

TEST(SoundPlayer, MusicVolumeRampsAndSparesEffects)
{
    SoundPlayer player = make_player(fixture::default_fixture());
    ASSERT_TRUE(player.start_music(sd::TUNE));
    render_ticks(player, 30);
    player.set_volume(0.0);
    // Six ticks at 60 per second are 100 ms, and 48 stereo frames, 96 samples, make 1 ms at 48
    // kHz.
    std::vector<int16_t> const fading = render_ticks(player, 6); // 100 ms
    // Silent from 85 ms: 80 ms of ramp and the filter's tail.
    EXPECT_FALSE(all_zero(std::span(fading).first(2 * 48 * 40)));
    EXPECT_TRUE(all_zero(std::span(fading).subspan(2 * 48 * 85)));
    ASSERT_TRUE(player.start_sfx(sd::EFFECT));
    // Effects keep sounding at music volume 0.
    EXPECT_FALSE(all_zero(render_ticks(player, 3)));
    player.set_volume(1.0);
    // Ten ticks are about 167 ms, longer than the 80 ms ramp, so volume() has reached its target.
    render_ticks(player, 10);
    EXPECT_EQ(player.volume(), 1.0);
}

TEST(SoundPlayer, OutputStaysWithinTheScale)
{
    SoundPlayer player = make_player(fixture::default_fixture());
    ASSERT_TRUE(player.start_music(sd::TUNE));
    // 600 ticks are 10 s of the tune. The peak must lie inside ±28,000 and above 5,000.
    std::vector<int16_t> const samples = render_ticks(player, 600);
    auto const [low, high] = std::minmax_element(samples.begin(), samples.end());
    EXPECT_GE(*low, -28'000);
    EXPECT_LE(*high, 28'000);
    EXPECT_GT(*high, 5'000) << "the tune is audible";
}

TEST(SoundPlayer, StopAllAndCurrentMusic)
{
    SoundPlayer player = make_player(fixture::default_fixture());
    EXPECT_FALSE(player.current_music());
    ASSERT_TRUE(player.start_music(sd::TUNE));
    ASSERT_TRUE(player.start_sfx(sd::EFFECT));
    EXPECT_EQ(player.current_music(), sd::TUNE);
    player.stop_all();
    EXPECT_FALSE(player.current_music());
    EXPECT_TRUE(player.music().empty());
    EXPECT_TRUE(player.sfx().empty());
    EXPECT_EQ(player.sfx_priority(), 0);
}

TEST(SoundHeaders, DescribeListsEveryHeader)
{
    auto headers = parse_sound_headers(fixture::default_fixture());
    ASSERT_TRUE(headers);
    EXPECT_EQ(headers->music.size(), 28u);
    EXPECT_EQ(headers->sfx.size(), 60u);
    std::string const text = describe_sound_headers(*headers);
    EXPECT_TRUE(text.starts_with("Sound Z80 image: $06ad3e..$06cc27\nmusic $81: header $"));
    // One line for the Z80 image, then one line per header: 1 + 28 + 60 = 89 newlines.
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1 + 28 + 60);
    SoundHeader const& tune = headers->music[sd::TUNE - 0x81];
    EXPECT_EQ(tune.tracks.size(), 10u);
    // 7 FM and 3 PSG entries make 10 tracks, so the header spans 6 + 28 + 18 = 52 bytes.
    EXPECT_EQ(tune.end, tune.start + 6 + 4 * 7 + 6 * 3);
    EXPECT_NE(text.find(fmt::format("SFX $9d: header ${:06x}..${:06x}, instruments ${:06x}, channels ${:06x} ${:06x}\n",
                                    headers->sfx[0].start, headers->sfx[0].end, headers->sfx[0].voices,
                                    headers->sfx[0].tracks[0], headers->sfx[0].tracks[1])),
              std::string::npos);
}

TEST(SoundCue, LengthsStemsAndErrors)
{
    rom::RomImage const& rom = fixture::default_fixture();
    auto mix = render_sound_cue(rom, sd::TUNE, 180, 48'000, Stem::Mix);
    auto fm = render_sound_cue(rom, sd::TUNE, 180, 48'000, Stem::Fm);
    auto psg = render_sound_cue(rom, sd::TUNE, 180, 48'000, Stem::Psg);
    ASSERT_TRUE(mix && fm && psg);
    // 180 ticks are 3 s, so 2 × 3 × 48,000 = 288,000 samples.
    EXPECT_EQ(mix->size(), 2u * 3 * 48'000);
    EXPECT_NE(*mix, *fm);
    EXPECT_NE(*mix, *psg);
    EXPECT_NE(*fm, *psg);
    EXPECT_FALSE(all_zero(*psg));

    // Zero ticks succeed and give an empty buffer rather than an error.
    auto none = render_sound_cue(rom, sd::TUNE, 0, 48'000, Stem::Mix);
    ASSERT_TRUE(none);
    EXPECT_TRUE(none->empty());

    struct Case {
        uint8_t command;
        uint32_t ticks;
        std::string message;
    };
    Case const cases[] = {
        { 0xFF, 10, "$ff is not a music or SFX command" },
        { 0xD9, 10, "$d9 is not a music or SFX command" },
        { 0x80, 10, "$80 is not a music or SFX command" },
        // 2^32 - 1 ticks would need far more than 4 GiB of WAV data: refused before rendering.
        { sd::TUNE, 0xFFFF'FFFF, "WAV exceeds RIFF size limit" },
    };
    for (auto const& c : cases) {
        auto const result = render_sound_cue(rom, c.command, c.ticks, 48'000, Stem::Mix);
        ASSERT_FALSE(result);
        EXPECT_EQ(result.error(), c.message);
    }
}

// FNV-1a over the samples' bytes: any one sample that changes shows.
uint64_t checksum(std::span<int16_t const> samples)
{
    // Uses the 64-bit FNV-1a offset basis and prime. Each sample is fed low byte first, and the
    // cast to uint16_t keeps the shift defined for negative samples.
    uint64_t hash = 0xCBF29CE484222325;
    for (int16_t sample : samples) {
        for (int shift : { 0, 8 }) {
            hash ^= static_cast<uint8_t>(static_cast<uint16_t>(sample) >> shift);
            hash *= 0x100000001B3;
        }
    }
    return hash;
}

// Output recorded from the engine; faster rendering must not move a single sample.
TEST(SoundCue, OutputMatchesTheRecording)
{
    struct Case {
        uint8_t command;
        Stem stem;
        uint64_t sum;
    };
    Case const cases[] = {
        { sd::TUNE, Stem::Mix, 0x0678C52968C0C79E },  { sd::TUNE, Stem::Fm, 0xC465BAA22300700F },
        { sd::TUNE, Stem::Psg, 0xE0AAFDA6BAA1F1B9 },  { sd::EFFECT, Stem::Mix, 0x43105EB61802AE8D },
        { sd::EFFECT, Stem::Fm, 0x8CC0E05A5629A761 }, { sd::EFFECT, Stem::Psg, 0xAAC1BD0BC227A3F9 },
    };
    for (auto const& c : cases) {
        // 240 ticks, 4 s, per cue and stem.
        auto const samples = render_sound_cue(fixture::default_fixture(), c.command, 240, 48'000, c.stem);
        ASSERT_TRUE(samples);
        EXPECT_EQ(checksum(*samples), c.sum)
            << fmt::format("${:02x} stem {}: {:#x}", c.command, static_cast<int>(c.stem), checksum(*samples));
    }
}

// The same for a session that mixes music with effects taking its channels, a
// DAC one-shot, a volume ramp and a fade, at two output rates.
TEST(SoundPlayer, SessionOutputMatchesTheRecording)
{
    struct Case {
        Stem stem;
        uint32_t rate;
        uint64_t sum;
    };
    Case const cases[] = {
        { Stem::Mix, 48'000, 0x841A17D1DCBEF654 },
        { Stem::Fm, 48'000, 0x62736A17BCE5C558 },
        { Stem::Psg, 48'000, 0x1380348271A233AD },
        { Stem::Mix, 44'100, 0xC66D578511969CB4 },
    };
    for (auto const& c : cases) {
        SoundPlayer player = make_player(fixture::default_fixture(), c.rate);
        player.set_stem(c.stem);
        ASSERT_TRUE(player.start_music(sd::TUNE));
        // One tick is rate/60 frames: 1,600 samples at 48 kHz and 1,470 at 44.1 kHz. The buffer
        // holds 360 ticks, six parts of 60.
        std::vector<int16_t> samples(2 * c.rate / 60 * 360);
        auto part
            = [&](size_t tick) { return std::span(samples).subspan(2 * c.rate / 60 * tick, 2 * c.rate / 60 * 60); };
        ASSERT_TRUE(player.render(part(0)));
        // The DAC one-shot and the effect are queued together, so they run on consecutive ticks of
        // the second part.
        player.queue_command(0xDA);
        player.queue_command(sd::EFFECT);
        ASSERT_TRUE(player.render(part(60)));
        player.queue_command(sd::LOUD_EFFECT);
        ASSERT_TRUE(player.render(part(120)));
        player.set_volume(0.3);
        ASSERT_TRUE(player.render(part(180)));
        player.set_volume(1.0);
        player.queue_command(0xFC);
        ASSERT_TRUE(player.render(part(240)));
        ASSERT_TRUE(player.render(part(300)));
        EXPECT_EQ(checksum(samples), c.sum)
            << fmt::format("stem {} at {}: {:#x}", static_cast<int>(c.stem), c.rate, checksum(samples));
    }
}

TEST(WavFile, HeaderAndLimits)
{
    std::vector<int16_t> const samples = { 1, -2, 0x1234, -32'768 };
    auto wav = encode_wav(samples, 48'000);
    ASSERT_TRUE(wav);
    // RIFF size 44 is 36 + 8 data bytes. The rest reads: PCM format 1, 2 channels, 48,000 Hz as
    // $BB80, 192,000 bytes/s as $02EE00, block align 4, 16 bits, then the samples little-endian,
    // with −2 as FE FF and −32,768 as 00 80.
    std::vector<uint8_t> const expected = {
        'R', 'I', 'F', 'F', 44, 0, 0,    0,    'W', 'A', 'V',  'E',  'f',  'm',  't',  ' ',  16, 0,
        0,   0,   1,   0,   2,  0, 0x80, 0xBB, 0,   0,   0x00, 0xEE, 0x02, 0,    4,    0,    16, 0,
        'd', 'a', 't', 'a', 8,  0, 0,    0,    1,   0,   0xFE, 0xFF, 0x34, 0x12, 0x00, 0x80,
    };
    EXPECT_EQ(*wav, expected);

    auto empty = encode_wav({}, 48'000);
    ASSERT_TRUE(empty);
    // With no samples only the 44-byte header remains.
    EXPECT_EQ(empty->size(), 44u);

    std::vector<int16_t> const odd(3);
    ASSERT_FALSE(encode_wav(odd, 48'000));
    EXPECT_EQ(encode_wav(odd, 48'000).error(), "PCM buffer must contain complete stereo frames");

    struct Case {
        uint64_t samples;
        bool fits;
    };
    // D + 36 must fit in 32 bits and the count stay below 2^31.
    Case const cases[]
        = { { 0x7FFF'FFEC, true }, { 0x7FFF'FFEE, false }, { uint64_t { 1 } << 31, false }, { 0, true } };
    for (auto const& c : cases) {
        auto const check = check_wav_size(c.samples);
        EXPECT_EQ(static_cast<bool>(check), c.fits) << c.samples;
        if (!c.fits) {
            EXPECT_EQ(check.error(), "WAV exceeds RIFF size limit");
        }
    }
}

} // namespace
} // namespace quillon::sound
