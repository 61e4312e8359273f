#pragma once

// The panel's window layout (imgui.ini), kept by us rather than by Dear ImGui: read like the program's other
// files (a regular file, opened without blocking, refused past a size limit) and handed over only as the
// window sections the panel writes. Dear ImGui's own reader would block on a FIFO, and a small file of table
// entries can make it reserve hundreds of megabytes.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quillon::desktop {

// A layout file is a few hundred bytes; anything past this is not ours.
constexpr std::uintmax_t LAYOUT_LIMIT = 64 * 1024;
// More windows than the panel and a few spares is not ours either.
constexpr std::size_t LAYOUT_WINDOWS = 8;

// The "[Window][name]" sections of an ini text with their Pos, Size and Collapsed lines, at most
// LAYOUT_WINDOWS of them; every other section and line is dropped.
std::string window_layout(std::string_view ini);

class LayoutFile {
public:
    // The file's window sections. None when it is missing or no regular file (nothing said); a file that is no
    // layout (too large, not UTF-8 text, lines that are no ini) is moved aside, which is said once.
    static LayoutFile open(std::filesystem::path path);

    std::string const& text() const { return m_text; }
    // Writes the window sections of Dear ImGui's settings when they differ from the file's; a failure is said
    // once on the error stream.
    void save(std::string_view ini);

private:
    explicit LayoutFile(std::filesystem::path path)
        : m_path(std::move(path))
    {
    }

    std::filesystem::path m_path;
    std::string m_text;
    // The last save failed and said so.
    bool m_told = false;
};

} // namespace quillon::desktop
