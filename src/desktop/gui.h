#pragma once

// Dear ImGui on one SDL window and its renderer: events in, draw lists out through SDL's raw geometry call,
// and the textures the panels show (the font atlas and a few streaming RGB images).

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <SDL.h>

#include "core/result.h"
#include "desktop/layout.h"

struct ImGuiContext;

namespace quillon::desktop {

// The keys Dear ImGui is told about, by physical position; their values index its key state array.
enum class GuiKey : uint8_t {
    A,
    B,
    C,
    D,
    E,
    F,
    G,
    H,
    I,
    J,
    K,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Digit0,
    Digit1,
    Digit2,
    Digit3,
    Digit4,
    Digit5,
    Digit6,
    Digit7,
    Digit8,
    Digit9,
    Enter,
    Escape,
    Backspace,
    Tab,
    Space,
    Minus,
    Period,
    Insert,
    Home,
    PageUp,
    Delete,
    End,
    PageDown,
    Right,
    Left,
    Down,
    Up,
    KeypadEnter,
    LeftCtrl,
    LeftShift,
    LeftAlt,
    RightCtrl,
    RightShift,
    RightAlt,
};

std::optional<GuiKey> gui_key(SDL_Scancode scancode);

// A draw command's clip rectangle in drawable pixels; none when under a pixel wide or high.
struct ClipInput {
    float left, top, right, bottom;
};
std::optional<SDL_Rect> clip_pixels(ClipInput clip, float display_x, float display_y, float scale_x, float scale_y);

class Gui {
public:
    // One context at a time: a second Gui fails while the first lives.
    static Result<std::unique_ptr<Gui>> create(SDL_Renderer* renderer,
                                               std::optional<std::filesystem::path> const& layout_file);
    Gui(Gui const&) = delete;
    Gui& operator=(Gui const&) = delete;
    ~Gui();

    // The panel layout is kept in memory from now on, as when there was no file to keep it in.
    void forget_layout() { m_layout.reset(); }
    void handle_event(SDL_Event const& event);
    // One Dear ImGui frame: `build` adds windows; the draw lists go onto what the renderer already holds.
    template <typename Build>
    Result<void> draw(SDL_Renderer* renderer, Build&& build)
    {
        begin_frame(renderer);
        build();
        return finish_frame(renderer);
    }
    // Image `id` (at least 1) shows these RGB pixels, `width` x 3 bytes a row.
    Result<void> set_image(SDL_Renderer* renderer, uint32_t id, std::span<uint8_t const> rgb, uint32_t width,
                           uint32_t height);
    // After a renderer reset: the atlas anew, every image dropped.
    Result<void> reset_textures(SDL_Renderer* renderer);

    bool wants_keyboard() const;
    bool wants_text() const;

    // The texture a draw command's id names; null draws untextured.
    SDL_Texture* texture(uint32_t id) const;
    std::size_t image_count() const { return m_images.size(); }

private:
    struct TextureDeleter {
        void operator()(SDL_Texture* texture) const { SDL_DestroyTexture(texture); }
    };
    using Texture = std::unique_ptr<SDL_Texture, TextureDeleter>;

    struct Latches;

    Gui();
    Result<Texture> make_atlas(SDL_Renderer* renderer);
    void begin_frame(SDL_Renderer* renderer);
    Result<void> finish_frame(SDL_Renderer* renderer);
    void save_layout();

    ImGuiContext* m_context = nullptr;
    std::optional<LayoutFile> m_layout;
    Texture m_font;
    std::vector<Texture> m_images;
    std::chrono::steady_clock::time_point m_previous;
    float m_scale_x = 1, m_scale_y = 1;
    std::vector<float> m_vertices; // x, y, colour bits, u, v: 20 bytes a vertex
    std::vector<int> m_indices;
    std::unique_ptr<Latches> m_latches;
};

} // namespace quillon::desktop
