#include "desktop/layout.h"

#include <cstdint>
#include <span>

#include "files/read.h"
#include "files/replace.h"

namespace quillon::desktop {

namespace {

bool starts_with_any(std::string_view line, std::initializer_list<std::string_view> prefixes)
{
    for (std::string_view prefix : prefixes)
        if (line.starts_with(prefix))
            return true;
    return false;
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
    if (auto text = files::read_regular_file(file.m_path, LAYOUT_LIMIT, "too large"))
        file.m_text = window_layout(*text);
    return file;
}

void LayoutFile::save(std::string_view ini)
{
    std::string text = window_layout(ini);
    if (text == m_text)
        return;
    auto const* bytes = reinterpret_cast<std::uint8_t const*>(text.data());
    // A layout that cannot be written costs only the panel's position next time.
    if (files::write_replacing(m_path, std::span(bytes, text.size()), ".tmp", files::Durability::Cached))
        m_text = std::move(text);
}

} // namespace quillon::desktop
