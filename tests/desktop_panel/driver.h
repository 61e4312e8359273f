#pragma once

// Dear ImGui frames on SDL's offscreen driver, with a pointer that finds a widget by its identity and clicks it.

#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

#include <SDL.h>
#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>

#include "desktop/gui.h"
#include "support/system.h"

namespace quillon::desktop::test {

class GuiDriver {
public:
    explicit GuiDriver(int width = 1280, int height = 1000)
    {
        quillon::test::set_environment("SDL_VIDEODRIVER", "offscreen");
        SDL_Init(SDL_INIT_VIDEO);
        m_window = SDL_CreateWindow("panel", 0, 0, width, height, 0);
        m_renderer = SDL_CreateRenderer(m_window, -1, SDL_RENDERER_SOFTWARE);
        auto gui = Gui::create(m_renderer, std::nullopt);
        if (!gui) {
            ADD_FAILURE() << gui.error();
            std::abort();
        }
        m_gui = std::move(*gui);
    }
    ~GuiDriver()
    {
        m_gui.reset();
        SDL_DestroyRenderer(m_renderer);
        SDL_DestroyWindow(m_window);
        SDL_Quit();
    }

    // One frame of `build`.
    template <typename Build>
    void frame(Build&& build)
    {
        auto drawn = m_gui->draw(m_renderer, build);
        ASSERT_TRUE(drawn.has_value()) << drawn.error();
    }

    void move(float x, float y)
    {
        SDL_Event event {};
        event.type = SDL_MOUSEMOTION;
        event.motion.x = int(x);
        event.motion.y = int(y);
        m_gui->handle_event(event);
    }
    void button(bool down)
    {
        SDL_Event event {};
        event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
        event.button.button = SDL_BUTTON_LEFT;
        event.button.x = int(ImGui::GetIO().MousePos.x);
        event.button.y = int(ImGui::GetIO().MousePos.y);
        m_gui->handle_event(event);
    }
    void type(char const* text)
    {
        SDL_Event event {};
        event.type = SDL_TEXTINPUT;
        SDL_strlcpy(event.text.text, text, sizeof event.text.text);
        m_gui->handle_event(event);
    }

    // Moves the pointer over the widget whose identity `id` gives in the frame `build` makes (scanning the
    // window row by row), then clicks it: the press in one frame, the release in the next.
    template <typename Build>
    bool click(Build&& build, std::function<ImGuiID()> const& id)
    {
        frame(build);
        for (float y = 4; y < 1000; y += 5) {
            for (float x = 10; x < 1000; x += 12) {
                // Probing frames are not drawn.
                ImGui::GetIO().MousePos = ImVec2(x, y);
                ImGuiID wanted = 0;
                ImGui::NewFrame();
                build();
                wanted = id();
                ImGui::EndFrame();
                if (wanted != 0 && ImGui::GetCurrentContext()->HoveredId == wanted) {
                    move(x, y);
                    button(true);
                    frame(build);
                    button(false);
                    frame(build);
                    return true;
                }
            }
        }
        return false;
    }

    Gui& gui() { return *m_gui; }

private:
    SDL_Window* m_window = nullptr;
    SDL_Renderer* m_renderer = nullptr;
    std::unique_ptr<Gui> m_gui;
};

} // namespace quillon::desktop::test
