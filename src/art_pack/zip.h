#pragma once

// The ZIP archive reader over libzip. It hands out entries only; every limit and refusal is the pack
// source's to make.

#include "core/result.h"

#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <stop_token>
#include <string>
#include <vector>

namespace quillon::art_pack {

class PackFile;

struct ZipEntry {
    std::string name;
    std::optional<uint32_t> unix_mode; // recorded by entries made on Unix systems only
};

class ZipArchive {
public:
    ~ZipArchive();
    ZipArchive(ZipArchive const&) = delete;
    ZipArchive& operator=(ZipArchive const&) = delete;

    // The archive's directory, read from an open file; a reader error comes back as its own message.
    static Result<std::shared_ptr<ZipArchive>> open(PackFile file);

    uint64_t entry_count() const;
    // The entry's name and mode, once its directory record shows it stored or deflated and not encrypted.
    Result<ZipEntry> entry(uint64_t index) const;
    // The entry's bytes: refused when its directory claims more than `limit`, or as soon as it inflates past
    // what its directory claims; stopped between chunks once `stop` is requested.
    Result<std::vector<uint8_t>> read(uint64_t index, uint64_t limit, std::stop_token const& stop = {}) const;

private:
    explicit ZipArchive(void* archive)
        : m_archive(archive)
    {
    }
    void* m_archive; // zip_t
};

} // namespace quillon::art_pack
