#include "art_pack/zip.h"

#include "art_pack/pack_file.h"
#include "art_pack/source.h"
#include "platform/files.h"

#include <fmt/format.h>
#include <zip.h>

namespace quillon::art_pack {

namespace {

zip_t* handle(void* archive) { return static_cast<zip_t*>(archive); }

std::string zip_message(zip_t* archive)
{
    char const* text = zip_strerror(archive);
    return text ? text : "unknown error";
}

} // namespace

ZipArchive::~ZipArchive() { zip_discard(handle(m_archive)); }

Result<std::shared_ptr<ZipArchive>> ZipArchive::open(PackFile file)
{
    int code = 0;
    // The reader takes the descriptor over only when it succeeds.
    int const fd = file.release();
    zip_t* archive = zip_fdopen(fd, ZIP_RDONLY, &code);
    if (!archive) {
        platform::close_descriptor(fd);
        zip_error_t error;
        zip_error_init_with_code(&error, code);
        std::string message = zip_error_strerror(&error);
        zip_error_fini(&error);
        return fail(message);
    }
    return std::shared_ptr<ZipArchive>(new ZipArchive(archive));
}

uint64_t ZipArchive::entry_count() const
{
    zip_int64_t const count = zip_get_num_entries(handle(m_archive), 0);
    return count < 0 ? 0 : uint64_t(count);
}

Result<ZipEntry> ZipArchive::entry(uint64_t index) const
{
    zip_t* archive = handle(m_archive);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, index, ZIP_FL_ENC_RAW, &stat) != 0)
        return fail(zip_message(archive));
    // libzip would also open other methods and decrypt; a pack may use neither. The directory says so: the
    // entry itself is opened only when it is read, so a scan of many entries reads no more than the directory.
    if (!(stat.valid & ZIP_STAT_ENCRYPTION_METHOD) || stat.encryption_method != ZIP_EM_NONE)
        return fail("Encrypted entries are not supported");
    if (!(stat.valid & ZIP_STAT_COMP_METHOD)
        || (stat.comp_method != ZIP_CM_STORE && stat.comp_method != ZIP_CM_DEFLATE))
        return fail("Compression method not supported");
    ZipEntry entry;
    entry.name = stat.name ? stat.name : "";
    zip_uint8_t system = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(archive, index, 0, &system, &attributes) == 0 && system == ZIP_OPSYS_UNIX)
        entry.unix_mode = attributes >> 16;
    return entry;
}

Result<std::vector<uint8_t>> ZipArchive::read(uint64_t index, uint64_t limit, std::stop_token const& stop) const
{
    zip_t* archive = handle(m_archive);
    zip_stat_t stat;
    zip_stat_init(&stat);
    if (zip_stat_index(archive, index, 0, &stat) != 0)
        return fail(fmt::format("ZIP: {}", zip_message(archive)));
    if (!(stat.valid & ZIP_STAT_SIZE))
        return fail("ZIP: entry size unknown");
    // The directory's size is checked first, so an honest bomb costs nothing; one whose directory lies is
    // refused as soon as it inflates past what it claimed. Either way no more than the limit is ever held.
    if (stat.size > limit)
        return fail(exceeds_message(limit));
    zip_file_t* file = zip_fopen_index(archive, index, 0);
    if (!file)
        return fail(fmt::format("ZIP: {}", zip_message(archive)));
    std::vector<uint8_t> bytes;
    bytes.reserve(std::size_t(stat.size));
    uint8_t buffer[65536];
    for (;;) {
        bool const stopped = stop.stop_requested();
        zip_int64_t const got = stopped ? 0 : zip_fread(file, buffer, sizeof buffer);
        std::string failure;
        if (stopped)
            failure = LOAD_STOPPED;
        else if (got < 0)
            failure = fmt::format("ZIP: {}", zip_error_strerror(zip_file_get_error(file)));
        else if (uint64_t(got) > stat.size - bytes.size())
            failure = "ZIP: entry larger than its recorded size";
        if (!failure.empty() || got == 0) {
            zip_fclose(file);
            if (!failure.empty())
                return fail(failure);
            return bytes;
        }
        bytes.insert(bytes.end(), buffer, buffer + got);
    }
}

} // namespace quillon::art_pack
