#pragma once

// Pack sources: an art pack opened from a folder or a ZIP archive. Everything a pack makes the program read
// passes through here, so the container limits live here: nothing outside the pack's folder or archive is read.

#include "art_pack/manifest.h"
#include "core/result.h"

#include <cstdint>
#include <filesystem>
#include <istream>
#include <map>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace quillon::art_pack {

inline constexpr uint64_t MIB = uint64_t(1) << 20;
inline constexpr uint64_t ZIP_FILE_LIMIT = uint64_t(1) << 30;
inline constexpr uint64_t ZIP_ENTRY_LIMIT = 100'000;
inline constexpr uint64_t MANIFEST_LIMIT = 16 * MIB;
inline constexpr uint64_t SHEET_ENTRY_LIMIT = 129 * MIB;
inline constexpr uint64_t DECODED_SHEET_LIMIT = 64 * MIB;
inline constexpr uint64_t DECODER_MEMORY_LIMIT = 64 * MIB;

// A decoded sheet: width * height RGBA texels, rows from the top.
struct SheetImage {
    uint64_t width = 0;
    uint64_t height = 0;
    std::vector<Rgba> pixels;
};

class ZipArchive;
class PackFile;

class PackSource {
public:
    struct Folder {
        std::filesystem::path root;     // canonical folder of the manifest
        std::filesystem::path manifest;
    };
    struct Zip {
        std::string prefix;   // the pack folder inside the archive: empty or ending in "/"
        std::string manifest; // prefix + "pack.json"
        std::shared_ptr<ZipArchive> archive;
        std::map<std::string, uint64_t> names; // file entries by name, trailing "/" removed
    };

    // A folder, a manifest file, or a .zip archive (any case).
    static Result<PackSource> open(std::filesystem::path const& path);

    // The name a sheet path is read under, or why it cannot be.
    Result<std::string> locate_sheet(std::string_view file) const;
    Result<SheetImage> read_sheet(std::string_view file) const;

    std::variant<Folder, Zip> const& form() const { return m_form; }

private:
    explicit PackSource(std::variant<Folder, Zip> form) : m_form(std::move(form)) {}
    std::variant<Folder, Zip> m_form;
    friend Result<Manifest> read_manifest(PackSource const& source);
};

// Reads and checks pack.json and proves that every sheet it names can be located.
Result<Manifest> read_manifest(PackSource const& source);
// Whether a path's extension is "zip" in any letter case.
bool has_zip_extension(std::filesystem::path const& path);
// The relative-path rule for manifest paths and ZIP entry names.
Result<void> check_pack_path(std::string_view path);
// The rest of a stream, refusing more than `limit` bytes.
Result<std::vector<uint8_t>> read_capped(std::istream& stream, uint64_t limit);
// A PNG as RGBA, refusing images over 64 MiB decoded before any pixel data is read; nothing after the last
// row is read.
Result<SheetImage> decode_png_rgba(std::span<uint8_t const> bytes);
// From an open file, refusing one of more than `limit` bytes.
Result<SheetImage> decode_png_rgba(PackFile& file, uint64_t limit);
// A regular file (links followed), capped as a sheet.
Result<SheetImage> decode_png_rgba(std::filesystem::path const& path);

} // namespace quillon::art_pack
