#include "entry/sound_output.h"

#include "entry/headless.h"
#include "sound/cue.h"

#include <cerrno>
#include <fstream>
#include <system_error>

namespace quillon::entry {

Result<std::unique_ptr<PlayerSound>> PlayerSound::create(rom::RomBytes rom)
{
    SoundPlayer player = TRY(SoundPlayer::create(rom, loop::SAMPLE_RATE));
    return std::unique_ptr<PlayerSound>(new PlayerSound(std::move(player)));
}

quillon::Stem sound_stem(Stem stem)
{
    switch (stem) {
    case Stem::Fm: return quillon::Stem::Fm;
    case Stem::Psg: return quillon::Stem::Psg;
    case Stem::Mix: break;
    }
    return quillon::Stem::Mix;
}

Result<void> write_wav_output(std::filesystem::path const& path, std::span<int16_t const> samples)
{
    auto const bytes = TRY(encode_wav(samples, loop::SAMPLE_RATE));
    std::ofstream file(path, std::ios::binary | std::ios::trunc);
    if (!file)
        return fail(path_error(path, std::error_code(errno ? errno : EIO, std::generic_category())));
    file.write(reinterpret_cast<char const*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    file.flush();
    if (!file)
        return fail(path_error(path, std::error_code(errno ? errno : EIO, std::generic_category())));
    return {};
}

} // namespace quillon::entry
