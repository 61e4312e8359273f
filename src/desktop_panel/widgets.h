#pragma once

// Small shared pieces of the panel's tabs.

#include <cstddef>
#include <cstdint>

#include <imgui.h>

#include "desktop/imgui_text.h"

namespace quillon::desktop_panel {

inline ImVec4 const ACCENT { 0.92f, 0.43f, 0.47f, 1 };

inline void text(desktop::Line const& line) { ImGui::TextUnformatted(line.c_str(), line.end()); }

inline void disabled_text(char const* text) { ImGui::TextDisabled("%s", text); }

inline void wrapped(char const* text) { ImGui::TextWrapped("%s", text); }

// Dear ImGui names a texture by a pointer; ours are small numbers.
inline void* image_id(std::size_t id) { return reinterpret_cast<void*>(static_cast<uintptr_t>(id)); }

} // namespace quillon::desktop_panel
