/*
 * Bridges Dear ImGui to one SDL renderer. handle_event turns SDL key, text, mouse and wheel events
 * into ImGui IO state and latched presses. draw runs begin_frame, the caller's build and
 * finish_frame in that order, and finish_frame turns each draw list into clipped
 * SDL_RenderGeometryRaw calls. Textures are named by integer ids carried in ImGui's texture
 * pointer: id 0 is the font atlas and id n is m_images[n - 1]. Layout text is loaded from, and
 * saved back to, a LayoutFile when one is given, and the ImGui context made in create lives as
 * long as the Gui.
 */
#include "desktop/gui.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cstring>
#include <limits>

#include <imgui.h>

namespace quillon::desktop {

namespace {

// Dear ImGui's key state array is indexed by GuiKey; these are where its own named keys live in it.
constexpr std::array<std::pair<ImGuiKey, GuiKey>, ImGuiKey_COUNT> KEY_MAP { {
    { ImGuiKey_Tab, GuiKey::Tab },
    { ImGuiKey_LeftArrow, GuiKey::Left },
    { ImGuiKey_RightArrow, GuiKey::Right },
    { ImGuiKey_UpArrow, GuiKey::Up },
    { ImGuiKey_DownArrow, GuiKey::Down },
    { ImGuiKey_PageUp, GuiKey::PageUp },
    { ImGuiKey_PageDown, GuiKey::PageDown },
    { ImGuiKey_Home, GuiKey::Home },
    { ImGuiKey_End, GuiKey::End },
    { ImGuiKey_Insert, GuiKey::Insert },
    { ImGuiKey_Delete, GuiKey::Delete },
    { ImGuiKey_Backspace, GuiKey::Backspace },
    { ImGuiKey_Space, GuiKey::Space },
    { ImGuiKey_Enter, GuiKey::Enter },
    { ImGuiKey_Escape, GuiKey::Escape },
    { ImGuiKey_KeyPadEnter, GuiKey::KeypadEnter },
    { ImGuiKey_A, GuiKey::A },
    { ImGuiKey_C, GuiKey::C },
    { ImGuiKey_V, GuiKey::V },
    { ImGuiKey_X, GuiKey::X },
    { ImGuiKey_Y, GuiKey::Y },
    { ImGuiKey_Z, GuiKey::Z },
} };

// Left, right, middle, X1 and X2 take slots 0 to 4, and the count itself doubles as the marker for
// an unmapped button in handle_event.
constexpr std::size_t MOUSE_BUTTONS = 5;

// Handed to SDL_RenderGeometryRaw as interleaved arrays: position, colour and texture coordinates
// share one stride, so finish_frame passes pointers to the first vertex's fields with
// sizeof(Vertex) as the stride.
struct Vertex {
    float x, y;
    SDL_Color colour;
    float u, v;
};
// Five 4-byte fields with no padding, so the float scratch buffer holds exactly five floats per
// vertex and matches the stride SDL is told.
static_assert(sizeof(Vertex) == 20);

// Starts from the dark preset, then overrides spacing, rounding and a set of colours; it writes
// the current context's style, so create calls it only after CreateContext.
void apply_style()
{
    ImGui::StyleColorsDark();
    ImGuiStyle& style = ImGui::GetStyle();
    style.WindowPadding = ImVec2(18, 16);
    style.WindowRounding = 8;
    style.FramePadding = ImVec2(9, 6);
    style.FrameRounding = 4;
    style.ItemSpacing = ImVec2(10, 9);
    style.TabRounding = 4;
    ImVec4* colours = style.Colors;
    colours[ImGuiCol_WindowBg] = ImVec4(0.075f, 0.08f, 0.095f, 0.98f);
    colours[ImGuiCol_TitleBg] = ImVec4(0.11f, 0.12f, 0.14f, 1);
    colours[ImGuiCol_TitleBgActive] = ImVec4(0.19f, 0.10f, 0.12f, 1);
    colours[ImGuiCol_FrameBg] = ImVec4(0.15f, 0.16f, 0.19f, 1);
    colours[ImGuiCol_Button] = ImVec4(0.28f, 0.13f, 0.16f, 1);
    colours[ImGuiCol_ButtonHovered] = ImVec4(0.46f, 0.19f, 0.23f, 1);
    colours[ImGuiCol_ButtonActive] = ImVec4(0.58f, 0.22f, 0.27f, 1);
    colours[ImGuiCol_Header] = ImVec4(0.30f, 0.14f, 0.18f, 1);
    colours[ImGuiCol_HeaderHovered] = ImVec4(0.45f, 0.18f, 0.23f, 1);
    colours[ImGuiCol_Tab] = ImVec4(0.16f, 0.17f, 0.20f, 1);
    colours[ImGuiCol_TabHovered] = ImVec4(0.50f, 0.19f, 0.25f, 1);
    colours[ImGuiCol_TabActive] = ImVec4(0.40f, 0.16f, 0.21f, 1);
    colours[ImGuiCol_CheckMark] = ImVec4(0.91f, 0.37f, 0.42f, 1);
    colours[ImGuiCol_SliderGrab] = ImVec4(0.75f, 0.29f, 0.35f, 1);
}

// Packs an integer texture id into ImGui's pointer-sized handle; finish_frame turns it back
// through uintptr_t before asking texture for the SDL texture.
void* texture_id(uint32_t id) { return reinterpret_cast<void*>(static_cast<uintptr_t>(id)); }

} // namespace

// Presses seen since the last frame count even when released before it: 1.86 reads key and button
// states once a frame, so a quick tap would otherwise be lost.
struct Gui::Latches {
    // Indexed by uint8_t(GuiKey); begin_frame copies every entry into io.KeysDown at the same
    // index.
    std::array<bool, 512> key_held {};
    // Set on each key-down and cleared once begin_frame has merged it, so a press released before
    // the frame still reads as down for exactly one frame.
    std::array<bool, 512> key_tapped {};
    std::array<bool, MOUSE_BUTTONS> mouse_held {};
    std::array<bool, MOUSE_BUTTONS> mouse_tapped {};
};

// Private so that create is the only way in; m_latches is allocated here because Latches is
// complete only in this file.
Gui::Gui()
    : m_latches(std::make_unique<Latches>())
{
}

// Letters and digits 1 to 9 map by offset because SDL and GuiKey both list them contiguously, e.g.
// SDL_SCANCODE_D is A + 3 and gives GuiKey::D. SDL places 0 after 9, so it gets its own case.
// Keypad minus and period share the main-row keys, and anything unlisted yields none and is never
// latched.
std::optional<GuiKey> gui_key(SDL_Scancode scancode)
{
    if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z)
        return GuiKey(uint8_t(GuiKey::A) + (scancode - SDL_SCANCODE_A));
    if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9)
        return GuiKey(uint8_t(GuiKey::Digit1) + (scancode - SDL_SCANCODE_1));
    switch (scancode) {
    case SDL_SCANCODE_0: return GuiKey::Digit0;
    case SDL_SCANCODE_RETURN: return GuiKey::Enter;
    case SDL_SCANCODE_ESCAPE: return GuiKey::Escape;
    case SDL_SCANCODE_BACKSPACE: return GuiKey::Backspace;
    case SDL_SCANCODE_TAB: return GuiKey::Tab;
    case SDL_SCANCODE_SPACE: return GuiKey::Space;
    case SDL_SCANCODE_MINUS:
    case SDL_SCANCODE_KP_MINUS: return GuiKey::Minus;
    case SDL_SCANCODE_PERIOD:
    case SDL_SCANCODE_KP_PERIOD: return GuiKey::Period;
    case SDL_SCANCODE_INSERT: return GuiKey::Insert;
    case SDL_SCANCODE_HOME: return GuiKey::Home;
    case SDL_SCANCODE_PAGEUP: return GuiKey::PageUp;
    case SDL_SCANCODE_DELETE: return GuiKey::Delete;
    case SDL_SCANCODE_END: return GuiKey::End;
    case SDL_SCANCODE_PAGEDOWN: return GuiKey::PageDown;
    case SDL_SCANCODE_RIGHT: return GuiKey::Right;
    case SDL_SCANCODE_LEFT: return GuiKey::Left;
    case SDL_SCANCODE_DOWN: return GuiKey::Down;
    case SDL_SCANCODE_UP: return GuiKey::Up;
    case SDL_SCANCODE_KP_ENTER: return GuiKey::KeypadEnter;
    case SDL_SCANCODE_LCTRL: return GuiKey::LeftCtrl;
    case SDL_SCANCODE_LSHIFT: return GuiKey::LeftShift;
    case SDL_SCANCODE_LALT: return GuiKey::LeftAlt;
    case SDL_SCANCODE_RCTRL: return GuiKey::RightCtrl;
    case SDL_SCANCODE_RSHIFT: return GuiKey::RightShift;
    case SDL_SCANCODE_RALT: return GuiKey::RightAlt;
    default: return std::nullopt;
    }
}

// Moves ImGui's clip rectangle from display units to renderer pixels by subtracting the display
// origin and multiplying by the scale. For example, left 10, right 110, display_x 0 and scale_x 2
// give x 20 and width 200. The negated comparisons also reject NaN sizes.
std::optional<SDL_Rect> clip_pixels(ClipInput clip, float display_x, float display_y, float scale_x, float scale_y)
{
    float const width = (clip.right - clip.left) * scale_x;
    float const height = (clip.bottom - clip.top) * scale_y;
    if (!(width >= 1) || !(height >= 1))
        return std::nullopt;
    return SDL_Rect { int((clip.left - display_x) * scale_x), int((clip.top - display_y) * scale_y), int(width),
                      int(height) };
}

Result<std::unique_ptr<Gui>> Gui::create(SDL_Renderer* renderer,
                                         std::optional<std::filesystem::path> const& layout_file)
{
    // Every ImGui call below works on the current context, so a second live context is refused
    // instead of being silently replaced.
    if (ImGui::GetCurrentContext())
        return fail("a Dear ImGui context already exists");
    std::unique_ptr<Gui> gui(new Gui);
    IMGUI_CHECKVERSION();
    gui->m_context = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    // We read and write the layout ourselves; Dear ImGui only gets the text.
    io.IniFilename = nullptr;
    if (layout_file) {
        // LayoutFile::open sets aside unreadable or damaged files and keeps whatever window text
        // it could; ImGui receives that text before the first frame.
        gui->m_layout = LayoutFile::open(*layout_file);
        ImGui::LoadIniSettingsFromMemory(gui->m_layout->text().data(), gui->m_layout->text().size());
    }
    io.ConfigFlags |= ImGuiConfigFlags_NavEnableKeyboard;
    io.BackendFlags |= ImGuiBackendFlags_RendererHasVtxOffset;
    // Legacy key mapping: each ImGui named key learns which io.KeysDown index carries it, and that
    // index is the GuiKey value begin_frame writes.
    for (auto [imgui_key, key] : KEY_MAP)
        io.KeyMap[imgui_key] = int(key);
    apply_style();
    ImFontConfig font;
    font.SizePixels = 17;
    io.Fonts->AddFontDefault(&font);
    // The font must be added before this, since make_atlas builds from the atlas's current fonts.
    // On failure the half-built Gui is dropped, and its destructor saves the layout and destroys
    // the context.
    gui->m_font = TRY(gui->make_atlas(renderer));
    // Seeds the frame clock so the first DeltaTime is measured from creation.
    gui->m_previous = std::chrono::steady_clock::now();
    return gui;
}

Gui::~Gui()
{
    if (!m_context)
        return;
    // Saves before destroying, since SaveIniSettingsToMemory reads the live context.
    save_layout();
    ImGui::DestroyContext(m_context);
}

// Without a layout file the text is discarded, but WantSaveIniSettings is still cleared so
// finish_frame does not call here on every frame.
void Gui::save_layout()
{
    if (m_layout)
        m_layout->save(ImGui::SaveIniSettingsToMemory());
    ImGui::GetIO().WantSaveIniSettings = false;
}

// Uploads the atlas's RGBA bytes as a static blended texture at width * 4 bytes a row and tags the
// font with id 0, which texture maps back to m_font. The caller owns and keeps the returned
// texture.
Result<Gui::Texture> Gui::make_atlas(SDL_Renderer* renderer)
{
    ImGuiIO& io = ImGui::GetIO();
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    Texture texture(SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ABGR8888, SDL_TEXTUREACCESS_STATIC, width, height));
    if (!texture)
        return fail(SDL_GetError());
    if (SDL_UpdateTexture(texture.get(), nullptr, pixels, width * 4) != 0
        || SDL_SetTextureBlendMode(texture.get(), SDL_BLENDMODE_BLEND) != 0)
        return fail(SDL_GetError());
    io.Fonts->SetTexID(texture_id(0));
    return texture;
}

// Key and button events only update the latches, which begin_frame later copies into ImGui. Wheel
// deltas accumulate until the next frame consumes them.
void Gui::handle_event(SDL_Event const& event)
{
    ImGuiIO& io = ImGui::GetIO();
    Latches& state = *m_latches;
    switch (event.type) {
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        if (event.key.keysym.scancode == SDL_SCANCODE_UNKNOWN)
            break;
        // Modifier flags come from every key event's mod field, including keys gui_key does not
        // track, so Ctrl and friends stay right even for unmapped keys.
        uint16_t const mods = event.key.keysym.mod;
        io.KeyCtrl = (mods & KMOD_CTRL) != 0;
        io.KeyShift = (mods & KMOD_SHIFT) != 0;
        io.KeyAlt = (mods & KMOD_ALT) != 0;
        io.KeySuper = (mods & KMOD_GUI) != 0;
        auto key = gui_key(event.key.keysym.scancode);
        if (!key)
            break;
        bool const down = event.type == SDL_KEYDOWN;
        state.key_held[uint8_t(*key)] = down;
        if (down)
            state.key_tapped[uint8_t(*key)] = true;
        break;
    }
    case SDL_TEXTINPUT: io.AddInputCharactersUTF8(event.text.text); break;
    case SDL_MOUSEMOTION: io.MousePos = ImVec2(float(event.motion.x), float(event.motion.y)); break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP: {
        // A button outside the five slots keeps the marker value and is ignored.
        std::size_t button = MOUSE_BUTTONS;
        switch (event.button.button) {
        case SDL_BUTTON_LEFT: button = 0; break;
        case SDL_BUTTON_RIGHT: button = 1; break;
        case SDL_BUTTON_MIDDLE: button = 2; break;
        case SDL_BUTTON_X1: button = 3; break;
        case SDL_BUTTON_X2: button = 4; break;
        default: break;
        }
        if (button == MOUSE_BUTTONS)
            break;
        bool const down = event.type == SDL_MOUSEBUTTONDOWN;
        state.mouse_held[button] = down;
        if (down)
            state.mouse_tapped[button] = true;
        // A click also places the pointer, so a press with no preceding motion event lands where
        // it happened.
        io.MousePos = ImVec2(float(event.button.x), float(event.button.y));
        break;
    }
    case SDL_MOUSEWHEEL:
        io.MouseWheelH += float(event.wheel.x);
        io.MouseWheel += float(event.wheel.y);
        break;
    default: break;
    }
}

bool Gui::wants_keyboard() const { return ImGui::GetIO().WantCaptureKeyboard; }

bool Gui::wants_text() const { return ImGui::GetIO().WantTextInput; }

// Id 0 is handled first because id - 1 would wrap for an unsigned 0. Ids past the list, or slots
// that set_image never filled, give null.
SDL_Texture* Gui::texture(uint32_t id) const
{
    if (id == 0)
        return m_font.get();
    if (id - 1 < m_images.size())
        return m_images[id - 1].get();
    return nullptr;
}

void Gui::begin_frame(SDL_Renderer* renderer)
{
    ImGuiIO& io = ImGui::GetIO();
    auto const now = std::chrono::steady_clock::now();
    // Clamped to FLT_MIN because ImGui needs a positive time step; two frames within one clock
    // tick would otherwise give 0.
    io.DeltaTime = std::max(std::chrono::duration<float>(now - m_previous).count(), FLT_MIN);
    m_previous = now;

    // Display size is in window units and the scale maps to output pixels: an 800-wide window with
    // 1600-pixel output gives scale 2. A renderer without a window uses its output size for both,
    // giving scale 1.
    SDL_Window* window = SDL_RenderGetWindow(renderer);
    int window_w = 0, window_h = 0, output_w = 0, output_h = 0;
    if (window)
        SDL_GetWindowSize(window, &window_w, &window_h);
    else
        SDL_GetRendererOutputSize(renderer, &window_w, &window_h);
    SDL_GetRendererOutputSize(renderer, &output_w, &output_h);
    io.DisplaySize = ImVec2(float(window_w), float(window_h));
    // A zero-size window keeps the previous scale rather than dividing by zero.
    if (window_w > 0 && window_h > 0) {
        m_scale_x = float(output_w) / float(window_w);
        m_scale_y = float(output_h) / float(window_h);
    }
    io.DisplayFramebufferScale = ImVec2(m_scale_x, m_scale_y);

    Latches& state = *m_latches;
    for (std::size_t i = 0; i < state.key_held.size(); ++i)
        io.KeysDown[i] = state.key_held[i] || state.key_tapped[i];
    for (std::size_t i = 0; i < MOUSE_BUTTONS; ++i)
        io.MouseDown[i] = state.mouse_held[i] || state.mouse_tapped[i];
    // Taps are cleared only after the merge, so each one is seen by exactly one frame.
    state.key_tapped = {};
    state.mouse_tapped = {};

    ImGui::NewFrame();
}

// Each list's vertices are rewritten into m_vertices in pixel space, then each command becomes one
// indexed draw with its own clip rect and texture. The first SDL failure stops every remaining
// list and command. The clip rect is reset either way, so later drawing on the renderer is not
// clipped.
Result<void> Gui::finish_frame(SDL_Renderer* renderer)
{
    ImGui::Render();
    // Dear ImGui asks a few seconds after a window moved.
    if (ImGui::GetIO().WantSaveIniSettings)
        save_layout();
    ImDrawData const* data = ImGui::GetDrawData();
    float const display_x = data->DisplayPos.x, display_y = data->DisplayPos.y;
    float const scale_x = data->FramebufferScale.x, scale_y = data->FramebufferScale.y;
    Result<void> outcome;
    for (int n = 0; n < data->CmdListsCount && outcome; ++n) {
        ImDrawList const* list = data->CmdLists[n];
        std::size_t const count = std::size_t(list->VtxBuffer.Size);
        // Floats viewed as vertices: the scratch list keeps its capacity from frame to frame.
        m_vertices.resize(count * sizeof(Vertex) / sizeof(float));
        auto* vertices = reinterpret_cast<Vertex*>(m_vertices.data());
        for (std::size_t i = 0; i < count; ++i) {
            ImDrawVert const& in = list->VtxBuffer.Data[i];
            Vertex& out = vertices[i];
            // Positions are scaled here just as clip_pixels scales rectangles, so both end up in
            // output pixels.
            out.x = (in.pos.x - display_x) * scale_x;
            out.y = (in.pos.y - display_y) * scale_y;
            // ImDrawVert packs its colour into 32 bits, which are copied byte for byte into
            // SDL_Color's four bytes.
            std::memcpy(&out.colour, &in.col, sizeof out.colour);
            out.u = in.uv.x;
            out.v = in.uv.y;
        }
        for (ImDrawCmd const& command : list->CmdBuffer) {
            if (command.UserCallback)
                continue;
            auto rect = clip_pixels({ command.ClipRect.x, command.ClipRect.y, command.ClipRect.z, command.ClipRect.w },
                                    display_x, display_y, scale_x, scale_y);
            // Commands whose clip area is under a pixel are skipped entirely.
            if (!rect)
                continue;
            SDL_RenderSetClipRect(renderer, &*rect);
            m_indices.resize(command.ElemCount);
            for (unsigned i = 0; i < command.ElemCount; ++i)
                m_indices[i] = int(list->IdxBuffer.Data[command.IdxOffset + i]) + int(command.VtxOffset);
            SDL_Texture* texture = this->texture(uint32_t(reinterpret_cast<uintptr_t>(command.TextureId)));
            // With no texture, SDL gets no texture coordinates and a zero stride, so it draws
            // plain coloured triangles.
            if (SDL_RenderGeometryRaw(renderer, texture, &vertices->x, sizeof(Vertex), &vertices->colour,
                                      sizeof(Vertex), texture ? &vertices->u : nullptr,
                                      texture ? int(sizeof(Vertex)) : 0, int(count), m_indices.data(),
                                      int(m_indices.size()), sizeof(int))
                != 0) {
                outcome = fail(SDL_GetError());
                break;
            }
        }
    }
    SDL_RenderSetClipRect(renderer, nullptr);
    return outcome;
}

// Rejects id 0, which names the font, and any buffer shorter than width * height * 3; the 64-bit
// product keeps 70000 x 70000 x 3 from wrapping. The list grows to id entries with empty slots
// below. A texture is reused only when its size matches; otherwise a new streaming RGB24 one
// replaces it and the old one is destroyed. Rows must be tightly packed at width * 3 bytes.
Result<void> Gui::set_image(SDL_Renderer* renderer, uint32_t id, std::span<uint8_t const> rgb, uint32_t width,
                            uint32_t height)
{
    if (id == 0 || uint64_t(width) * height * 3 > rgb.size())
        return fail("image id or size out of range");
    if (m_images.size() < id)
        m_images.resize(id);
    Texture& entry = m_images[id - 1];
    int w = 0, h = 0;
    if (!entry || SDL_QueryTexture(entry.get(), nullptr, nullptr, &w, &h) != 0 || uint32_t(w) != width
        || uint32_t(h) != height) {
        Texture texture(
            SDL_CreateTexture(renderer, SDL_PIXELFORMAT_RGB24, SDL_TEXTUREACCESS_STREAMING, int(width), int(height)));
        if (!texture)
            return fail(SDL_GetError());
        entry = std::move(texture);
    }
    if (SDL_UpdateTexture(entry.get(), nullptr, rgb.data(), int(width * 3)) != 0)
        return fail(SDL_GetError());
    return {};
}

Result<void> Gui::reset_textures(SDL_Renderer* renderer)
{
    // The atlas is remade first: if that fails, the old images stay and the error is returned.
    // Otherwise texture returns null for every image id until set_image fills it again.
    m_font = TRY(make_atlas(renderer));
    m_images.clear();
    return {};
}

} // namespace quillon::desktop
