#include "desktop/layout.h"

#include <cstdint>
#include <iostream>
#include <optional>
#include <span>

#include <fmt/format.h>

#include "core/utf8.h"
#include "files/read.h"
#include "files/replace.h"
#include "platform/text.h"

namespace quillon::desktop {

namespace {

constexpr std::string_view TEMPORARY_EXTENSION = ".tmp";

bool starts_with_any(std::string_view line, std::initializer_list<std::string_view> prefixes)
{
    for (std::string_view prefix : prefixes)
        if (line.starts_with(prefix))
            return true;
    return false;
}

// What makes a text no layout Dear ImGui wrote (it writes "[Type][name]" headers and "key=value" lines only),
// or none.
std::optional<std::string> damage(std::string_view ini)
{
    if (!valid_utf8(ini))
        return std::string("stream did not contain valid UTF-8");
    if (ini.find('\0') != std::string_view::npos)
        return std::string("it holds a NUL byte");
    for (std::size_t number = 1; !ini.empty(); ++number) {
        std::size_t const end = ini.find('\n');
        std::string_view line = ini.substr(0, end);
        ini.remove_prefix(end == std::string_view::npos ? ini.size() : end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        bool const header = line.starts_with('[') && line.ends_with(']');
        bool const entry = line.find('=') != std::string_view::npos && !line.starts_with('=');
        if (!line.empty() && !header && !entry && !line.starts_with(';'))
            return fmt::format("line {} is neither a [section] nor a key=value line", number);
    }
    return std::nullopt;
}

// A layout that cannot be used is kept for the player, as a damaged settings file is, and a fresh one is written
// at the next save.
void set_aside(std::filesystem::path const& path, std::string_view why)
{
    auto aside = files::set_aside(files::write_target(path));
    std::cerr << fmt::format("could not read the panel layout {}: {}; {}", platform::utf8(path), why,
                             aside ? fmt::format("moved to {}", platform::utf8(*aside)) : aside.error())
              << '\n';
}

} // namespace

std::string window_layout(std::string_view ini)
{
    std::string out;
    std::size_t windows = 0;
    bool keep = false;
    while (!ini.empty()) {
        std::size_t const end = ini.find('\n');
        std::string_view line = ini.substr(0, end);
        ini.remove_prefix(end == std::string_view::npos ? ini.size() : end + 1);
        if (line.ends_with('\r'))
            line.remove_suffix(1);
        if (line.starts_with('[')) {
            keep = line.starts_with("[Window][") && line.ends_with(']') && windows < LAYOUT_WINDOWS;
            if (keep) {
                ++windows;
                if (!out.empty())
                    out += '\n';
            }
        } else if (!keep || !starts_with_any(line, { "Pos=", "Size=", "Collapsed=" })) {
            continue;
        }
        if (keep) {
            out += line;
            out += '\n';
        }
    }
    return out;
}

LayoutFile LayoutFile::open(std::filesystem::path path)
{
    LayoutFile file(std::move(path));
    // A save killed before its move left its temporary file.
    files::remove_stale_temporaries(file.m_path, TEMPORARY_EXTENSION);
    auto text = files::read_regular_file(file.m_path, LAYOUT_LIMIT, "file is larger than 64 KiB; not a panel layout");
    if (!text) {
        // A folder, device or missing file is not ours to move; the first save says what is in the way.
        if (text.error().regular)
            set_aside(file.m_path, text.error().message);
        return file;
    }
    if (auto why = damage(*text)) {
        set_aside(file.m_path, *why);
        return file;
    }
    file.m_text = window_layout(*text);
    return file;
}

void LayoutFile::save(std::string_view ini)
{
    std::string text = window_layout(ini);
    if (text == m_text)
        return;
    auto const* bytes = reinterpret_cast<std::uint8_t const*>(text.data());
    // A layout that cannot be written costs only the panel's position next time: said once, kept in memory.
    // Written on the window's thread as windows move, where flushing to the disk would stall frames.
    auto saved
        = files::write_replacing(m_path, std::span(bytes, text.size()), TEMPORARY_EXTENSION, files::Durability::Cached);
    if (saved)
        m_text = std::move(text);
    else if (!m_told)
        std::cerr << fmt::format("could not save the panel layout {}: {}", platform::utf8(m_path), saved.error())
                  << '\n';
    m_told = !saved;
}

} // namespace quillon::desktop
