#include "desktop/gui.h"

#include <algorithm>

#include <imgui.h>
#include <backends/imgui_impl_sdl.h>
#include <backends/imgui_impl_sdlrenderer.h>

namespace quillon::desktop {

Result<std::unique_ptr<Gui>> Gui::create(SDL_Window* window, SDL_Renderer* renderer, std::optional<std::filesystem::path> ini)
{
    std::unique_ptr<Gui> gui(new Gui);
    IMGUI_CHECKVERSION();
    ImGui::CreateContext();
    gui->m_started = true;
    ImGuiIO& io = ImGui::GetIO();
    if (ini) {
        gui->m_ini = ini->string();
        io.IniFilename = gui->m_ini.c_str();
    } else {
        io.IniFilename = nullptr;
    }
    ImGui::StyleColorsDark();
    if (!ImGui_ImplSDL2_InitForSDLRenderer(window))
        return fail("Dear ImGui could not start on this window");
    if (!ImGui_ImplSDLRenderer_Init(renderer)) {
        ImGui_ImplSDL2_Shutdown();
        return fail("Dear ImGui could not start on this renderer");
    }
    return gui;
}

Gui::~Gui()
{
    if (!m_started)
        return;
    ImGui_ImplSDLRenderer_Shutdown();
    ImGui_ImplSDL2_Shutdown();
    ImGui::DestroyContext();
}

void Gui::handle_event(SDL_Event const& event) { ImGui_ImplSDL2_ProcessEvent(&event); }

bool Gui::wants_keyboard() const { return ImGui::GetIO().WantCaptureKeyboard; }

bool Gui::wants_text() const { return ImGui::GetIO().WantTextInput; }

Result<void> Gui::draw(std::function<void()> const& build)
{
    ImGui_ImplSDLRenderer_NewFrame();
    ImGui_ImplSDL2_NewFrame();
    ImGui::NewFrame();
    build();
    ImGui::Render();
    ImGui_ImplSDLRenderer_RenderDrawData(ImGui::GetDrawData());
    return {};
}

Result<void> Gui::reset_textures()
{
    ImGui_ImplSDLRenderer_DestroyDeviceObjects();
    if (!ImGui_ImplSDLRenderer_CreateDeviceObjects())
        return fail(SDL_GetError());
    return {};
}

void Performance::observe(double period_ms)
{
    m_periods[m_next] = static_cast<float>(period_ms);
    m_next = (m_next + 1) % m_periods.size();
    m_count = std::min(m_count + 1, m_periods.size());
}

void Performance::show(uint32_t source_w, uint32_t source_h, int viewport_w, int viewport_h, char const* renderer_name) const
{
    if (!visible)
        return;
    ImGui::SetNextWindowPos(ImVec2(8, 8), ImGuiCond_FirstUseEver);
    ImGui::SetNextWindowBgAlpha(0.75f);
    ImGui::Begin("Performance", nullptr, ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoFocusOnAppearing);
    ImGui::Text("renderer %s", renderer_name ? renderer_name : "?");
    ImGui::Text("source %ux%u  viewport %dx%d", source_w, source_h, viewport_w, viewport_h);
    ImGui::Text("ticks this pass %llu", static_cast<unsigned long long>(ticks));
    ImGui::Text("raster %.2f ms  resolve %.2f ms  upload %.2f ms", raster_ms, resolve_ms, upload_ms);
    ImGui::Text("submit %.2f ms  present %.2f ms  uploaded %llu bytes", submit_ms, present_ms,
        static_cast<unsigned long long>(upload_bytes));
    if (m_count > 0) {
        size_t start = m_count < m_periods.size() ? 0 : m_next;
        ImGui::PlotLines("present period (ms)", m_periods.data(), static_cast<int>(m_count), static_cast<int>(start), nullptr, 0.0f,
            50.0f, ImVec2(240, 60));
    }
    ImGui::End();
}

void feedback(std::optional<std::string> const& toast)
{
    if (!toast)
        return;
    ImGuiIO& io = ImGui::GetIO();
    ImGui::SetNextWindowPos(ImVec2(io.DisplaySize.x - 12, io.DisplaySize.y - 12), ImGuiCond_Always, ImVec2(1, 1));
    ImGui::SetNextWindowBgAlpha(0.8f);
    ImGui::Begin("##toast", nullptr,
        ImGuiWindowFlags_NoDecoration | ImGuiWindowFlags_AlwaysAutoResize | ImGuiWindowFlags_NoSavedSettings
            | ImGuiWindowFlags_NoFocusOnAppearing | ImGuiWindowFlags_NoNav | ImGuiWindowFlags_NoInputs);
    ImGui::TextUnformatted(toast->c_str());
    ImGui::End();
}

} // namespace quillon::desktop
