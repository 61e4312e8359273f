#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <variant>

#include <SDL.h>
#include <SDL_opengl.h>

#include "core/result.h"

namespace quillon::desktop {

// The OpenGL entry points the CRT and tile-batch passes call, looked up through SDL.
struct GlFunctions {
    PFNGLCREATEPROGRAMPROC CreateProgram;
    PFNGLCREATESHADERPROC CreateShader;
    PFNGLSHADERSOURCEPROC ShaderSource;
    PFNGLCOMPILESHADERPROC CompileShader;
    PFNGLGETSHADERIVPROC GetShaderiv;
    PFNGLGETSHADERINFOLOGPROC GetShaderInfoLog;
    PFNGLDELETESHADERPROC DeleteShader;
    PFNGLATTACHSHADERPROC AttachShader;
    PFNGLLINKPROGRAMPROC LinkProgram;
    PFNGLGETPROGRAMIVPROC GetProgramiv;
    PFNGLGETPROGRAMINFOLOGPROC GetProgramInfoLog;
    PFNGLDELETEPROGRAMPROC DeleteProgram;
    PFNGLUSEPROGRAMPROC UseProgram;
    PFNGLGETUNIFORMLOCATIONPROC GetUniformLocation;
    PFNGLUNIFORM1FPROC Uniform1f;
    PFNGLUNIFORM2FPROC Uniform2f;
    PFNGLUNIFORM1IPROC Uniform1i;
    PFNGLACTIVETEXTUREPROC ActiveTexture;
    PFNGLBINDBUFFERPROC BindBuffer;
    void(APIENTRY* GenTextures)(GLsizei, GLuint*);
    void(APIENTRY* DeleteTextures)(GLsizei, GLuint const*);
    void(APIENTRY* BindTexture)(GLenum, GLuint);
    void(APIENTRY* TexImage2D)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, void const*);
    void(APIENTRY* TexSubImage2D)(GLenum, GLint, GLint, GLint, GLsizei, GLsizei, GLenum, GLenum, void const*);
    void(APIENTRY* TexParameteri)(GLenum, GLenum, GLint);
    void(APIENTRY* PixelStorei)(GLenum, GLint);
    void(APIENTRY* GetIntegerv)(GLenum, GLint*);
    void(APIENTRY* GetFloatv)(GLenum, GLfloat*);
    void(APIENTRY* Viewport)(GLint, GLint, GLsizei, GLsizei);
    GLboolean(APIENTRY* IsEnabled)(GLenum);
    void(APIENTRY* Enable)(GLenum);
    void(APIENTRY* Disable)(GLenum);
    GLenum(APIENTRY* GetError)();
    void(APIENTRY* Finish)();
    GLubyte const*(APIENTRY* GetString)(GLenum);

    static Result<GlFunctions> load();
};

// Looks an OpenGL entry point up by name through SDL; false when the driver lacks it.
template <typename T>
bool load_entry(T& slot, char const* name)
{
    slot = reinterpret_cast<T>(SDL_GL_GetProcAddress(name));
    return slot != nullptr;
}

// Whether the renderer is SDL's "opengl" one, whose context the passes draw in.
bool is_opengl(SDL_Renderer* renderer);

// Links a program from two sources; compile and link logs become the error.
Result<GLuint> compile_sources(GlFunctions const& gl, char const* vertex, char const* fragment);

// Saves the pixel-unpack state and sets tight packing from client memory; restores it on scope exit.
class Unpack {
public:
    explicit Unpack(GlFunctions const& gl);
    ~Unpack();
    Unpack(Unpack const&) = delete;
    Unpack& operator=(Unpack const&) = delete;

private:
    GlFunctions const& m_gl;
    GLint m_alignment = 4, m_row_length = 0, m_skip_rows = 0, m_skip_pixels = 0, m_buffer = 0;
};

// The curved-tube presentation pass, drawn inside SDL's own OpenGL context.
// Destroy it before the renderer.
class Crt {
public:
    static Result<std::unique_ptr<Crt>> create(SDL_Renderer* renderer);
    ~Crt();

    Result<void> upload(SDL_Renderer* renderer, std::span<uint8_t const> rgb, uint32_t width, uint32_t height);
    Result<void> draw(SDL_Renderer* renderer, SDL_Rect rect, uint32_t game_width, uint8_t curvature, uint8_t scanlines);
    Result<void> finish(SDL_Renderer* renderer);

private:
    using Begin = void(APIENTRY*)(GLenum);
    using Vertex2f = void(APIENTRY*)(GLfloat, GLfloat);
    using End = void(APIENTRY*)();

    Crt() = default;
    Result<void> check_error() const;

    GlFunctions m_gl {};
    GLuint m_program = 0;
    GLuint m_texture = 0;
    uint32_t m_width = 0, m_height = 0;
    std::optional<GLint> m_source_size, m_beam_size, m_viewport_size, m_curvature, m_scanlines;
    Begin m_begin = nullptr;
    Vertex2f m_vertex = nullptr;
    End m_end = nullptr;
};

// Either a live pass or why there is none.
using CrtSlot = std::variant<std::unique_ptr<Crt>, std::string>;

inline Crt* live_crt(CrtSlot& slot)
{
    auto* crt = std::get_if<std::unique_ptr<Crt>>(&slot);
    return crt ? crt->get() : nullptr;
}

} // namespace quillon::desktop
