#pragma once

// One line of formatted text for Dear ImGui, on the stack: steady frames allocate nothing.

#include <array>
#include <cstddef>
#include <string_view>

#include <fmt/format.h>

namespace quillon::desktop {

class Line {
public:
    template <typename... Args>
    explicit Line(fmt::format_string<Args...> format, Args&&... args)
    {
        auto written = fmt::format_to_n(m_chars.data(), m_chars.size() - 1, format, std::forward<Args>(args)...);
        m_size = std::min(written.size, m_chars.size() - 1);
        m_chars[m_size] = '\0';
    }

    char const* c_str() const { return m_chars.data(); }
    char const* end() const { return m_chars.data() + m_size; }
    std::string_view view() const { return { m_chars.data(), m_size }; }

private:
    std::array<char, 320> m_chars;
    std::size_t m_size = 0;
};

} // namespace quillon::desktop
