#pragma once

// Pack sources: an art pack opened from a folder or a ZIP archive. Everything a pack makes the program read
// passes through here, so the container limits live here: nothing outside the pack's folder or archive is read.

#include "art_pack/manifest.h"
#include "core/result.h"

#include <cstdint>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <span>
#include <stop_token>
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
// What a load asked to stop fails with; nobody is shown it.
inline constexpr std::string_view LOAD_STOPPED = "art pack load stopped";

// A decoded sheet: width * height RGBA texels, rows from the top.
struct SheetImage {
    uint64_t width = 0;
    uint64_t height = 0;
    std::vector<Rgba> pixels;
};

// A sheet's rows as they are decoded, from the top. Rows [first(), end()) are held; a reader lets go of those
// it is done with, so a sheet used from top to bottom is never held whole.
class SheetRows {
public:
    uint64_t width() const { return m_width; }
    uint64_t height() const { return m_height; }
    uint64_t first() const { return m_first; }
    uint64_t end() const { return m_first + m_ready; }
    // first() <= y < end()
    std::span<Rgba const> row(uint64_t y) const { return m_rows[std::size_t(y - m_first)]; }
    // Lets go of the rows above `y`; their buffers take the rows to come.
    void release_before(uint64_t y);

    // The decoder's side; false when memory runs out. An interlaced image is held whole from its header on, as
    // every pass adds to every row, and its rows are ready only once complete.
    bool begin(uint64_t width, uint64_t height, bool interlaced) noexcept;
    // The next row to fill, ready once the decoder returns; null when memory runs out.
    Rgba* add_row() noexcept;
    Rgba* interlaced_row(uint64_t y) { return m_rows[std::size_t(y)].data(); }
    // Every row ready, once the decoder has given them all: an interlaced image's rows become ready here.
    bool complete() noexcept;

private:
    uint64_t m_width = 0;
    uint64_t m_height = 0;
    uint64_t m_first = 0;
    uint64_t m_ready = 0;
    bool m_interlaced = false;
    std::deque<std::vector<Rgba>> m_rows;
    std::vector<std::vector<Rgba>> m_spare;
};

// What takes a sheet's rows while it is decoded: `start` once its size is known, `take` after every batch of
// rows. Its first failure is kept in `outcome` and it is given nothing more; the decoder reads the file on, as
// a failure of the file itself is the one reported.
class SheetReader {
public:
    virtual ~SheetReader() = default;
    // The decoder's call after every batch.
    void give(SheetRows& rows);
    Result<void> const& outcome() const { return m_outcome; }

protected:
    virtual Result<void> start(uint64_t width, uint64_t height) = 0;
    virtual Result<void> take(SheetRows& rows) = 0;

private:
    bool m_started = false;
    Result<void> m_outcome;
};

// Keeps every row: the whole image.
class WholeImage final : public SheetReader {
public:
    SheetImage image;

protected:
    Result<void> start(uint64_t width, uint64_t height) override;
    Result<void> take(SheetRows& rows) override;
};

class ZipArchive;
class PackFile;

class PackSource {
public:
    struct Folder {
        std::filesystem::path root; // canonical folder of the manifest
        std::filesystem::path manifest;
    };
    struct Zip {
        std::string prefix;   // the pack folder inside the archive: empty or ending in "/"
        std::string manifest; // prefix + "pack.json"
        std::shared_ptr<ZipArchive> archive;
        std::map<std::string, uint64_t> names; // file entries by name, trailing "/" removed
    };

    // A folder, a manifest file, or a .zip archive (any case). Reading stops with LOAD_STOPPED once `stop` is
    // requested: between ZIP entries, between chunks of a file.
    static Result<PackSource> open(std::filesystem::path const& path, std::stop_token stop = {});

    // The name a sheet path is read under, or why it cannot be.
    Result<std::string> locate_sheet(std::string_view file) const;
    Result<SheetImage> read_sheet(std::string_view file) const;
    // The sheet's rows handed to `reader` as they are decoded; the file's failure, the reader's is its own.
    Result<void> read_sheet(std::string_view file, SheetReader& reader) const;

    std::variant<Folder, Zip> const& form() const { return m_form; }
    std::stop_token const& stop() const { return m_stop; }

private:
    PackSource(std::variant<Folder, Zip> form, std::stop_token stop)
        : m_form(std::move(form))
        , m_stop(std::move(stop))
    {
    }
    std::variant<Folder, Zip> m_form;
    std::stop_token m_stop;
    friend Result<Manifest> read_manifest(PackSource const& source);
};

// Reads and checks pack.json and proves that every sheet it names can be located.
Result<Manifest> read_manifest(PackSource const& source);
// A path from the pack as a message quotes it: whole up to a long path's length, cut short beyond.
std::string quoted_path(std::string_view path);
// Whether a path's extension is "zip" in any letter case.
bool has_zip_extension(std::filesystem::path const& path);
// The relative-path rule for manifest paths and ZIP entry names.
Result<void> check_pack_path(std::string_view path);
// A PNG as RGBA, refusing images over 64 MiB decoded before any pixel data is read; nothing after the last
// row is read.
Result<SheetImage> decode_png_rgba(std::span<uint8_t const> bytes);
Result<void> decode_png_rgba(std::span<uint8_t const> bytes, SheetReader& reader, std::stop_token const& stop = {});
// From an open file, refusing one of more than `limit` bytes.
Result<SheetImage> decode_png_rgba(PackFile& file, uint64_t limit);
Result<void> decode_png_rgba(PackFile& file, uint64_t limit, SheetReader& reader, std::stop_token const& stop = {});
// A regular file (links followed), capped as a sheet.
Result<SheetImage> decode_png_rgba(std::filesystem::path const& path);

} // namespace quillon::art_pack
