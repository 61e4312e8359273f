/*
 * Builds the player behind the tick loops, maps the command-line stem onto the sound engine's
 * stem, and writes rendered samples to a WAV file at the shared sample rate.
 */
#include "entry/sound_output.h"

#include "core/sample_rate.h"
#include "entry/headless.h"
#include "platform/output.h"
#include "sound/cue.h"

#include <cerrno>
#include <fstream>
#include <system_error>

namespace quillon::entry {

using command_line::Stem;

Result<std::unique_ptr<PlayerSound>> PlayerSound::create(rom::RomBytes rom)
{
    sound::SoundPlayer player = TRY(sound::SoundPlayer::create(rom, SAMPLE_RATE));
    return std::unique_ptr<PlayerSound>(new PlayerSound(std::move(player)));
}

sound::Stem sound_stem(Stem stem)
{
    // Mix, and any value outside the three named cases, falls through to the mixed stem.
    switch (stem) {
    case Stem::Fm: return sound::Stem::Fm;
    case Stem::Psg: return sound::Stem::Psg;
    case Stem::Mix: break;
    }
    return sound::Stem::Mix;
}

Result<void> write_wav_output(std::filesystem::path const& path, std::span<int16_t const> samples)
{
    // Refused before the file is opened.
    TRY(sound::check_wav_size(samples.size()));
    std::ofstream file = platform::open_output(path);
    // When the failed open left errno at zero, EIO takes its place so the error never reads as
    // success.
    if (!file)
        return fail(path_error(path, std::error_code(errno ? errno : EIO, std::generic_category())));
    TRY(sound::write_wav(file, samples, SAMPLE_RATE));
    // Flushing before the last check turns a failure of the final buffered bytes into an error.
    file.flush();
    if (!file)
        return fail(path_error(path, std::error_code(errno ? errno : EIO, std::generic_category())));
    return {};
}

} // namespace quillon::entry
