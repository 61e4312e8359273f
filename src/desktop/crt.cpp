/*
 * Builds a CRT-style presentation pass inside the GL context of SDL's "opengl" renderer: it loads
 * the GL entry points, compiles the shader pair, copies each RGB frame into one texture, and draws
 * a quad through the shader into the game rectangle. Crt::create must succeed first. upload sets
 * the texture size that draw later passes as source_size, so upload should run before draw. Each
 * method that touches GL first flushes SDL's queued drawing, then saves and restores the GL state
 * it changes so SDL's own rendering picks up where it left off. finish flushes and blocks until
 * the GPU has done all queued work.
 */
#include "desktop/crt.h"

#include <algorithm>
#include <cstring>
#include <limits>

#include <fmt/format.h>

namespace quillon::desktop {

namespace {

// Passes clip-space corners straight through and flips y for screen_uv, so uv (0,0) is the
// top-left of the viewport: vertex (-1,1) gives (0,0) and (1,-1) gives (1,1).
char const* const VERTEX_SHADER = R"(#version 120
varying vec2 screen_uv;
void main()
{
    gl_Position = vec4(gl_Vertex.xy, 0.0, 1.0);
    screen_uv = vec2((gl_Vertex.x + 1.0) * 0.5, (1.0 - gl_Vertex.y) * 0.5);
}
)";

// Per pixel: bend the coordinate into a barrel, paint black outside the rounded glass, blur
// sideways with a faint halo, shape scanlines by brightness, apply a three-column mask, darken
// toward the rim, and return to gamma. Scanlines and mask fade in only when there are enough
// output pixels per source line or column.
char const* const FRAGMENT_SHADER = R"(#version 120
uniform sampler2D screen;
uniform vec2 source_size;
uniform vec2 beam_size;
uniform vec2 viewport_size;
uniform float curvature;
uniform float scanlines;
varying vec2 screen_uv;

// Work in linear light; stay half a texel inside the border.
vec3 light(vec2 uv)
{
    vec2 half_texel = 0.5 / source_size;
    return pow(texture2D(screen, clamp(uv, half_texel, 1.0 - half_texel)).rgb, vec3(2.2));
}

void main()
{
    vec2 p = screen_uv * 2.0 - 1.0;
    vec2 bent = vec2(p.x * (1.0 + curvature * p.y * p.y), p.y * (1.0 + curvature * p.x * p.x));
    vec2 uv = bent * 0.5 + 0.5;

    // Rounded glass: a rectangle with corners of radius 0.035, a pixel of soft edge.
    vec2 c = abs(bent) - 0.965;
    float dist = length(max(c, 0.0)) + min(max(c.x, c.y), 0.0) - 0.035;
    float edge = 1.0 - smoothstep(-2.0 / min(viewport_size.x, viewport_size.y), 0.0, dist);
    if (edge <= 0.0) {
        gl_FragColor = vec4(0.0, 0.0, 0.0, 1.0);
        return;
    }

    float step_x = 0.55 / beam_size.x;
    vec3 color = 0.64 * light(uv) + 0.18 * light(uv - vec2(step_x, 0.0)) + 0.18 * light(uv + vec2(step_x, 0.0));
    vec3 halo = light(uv - vec2(2.5 * step_x, 0.0)) + light(uv + vec2(2.5 * step_x, 0.0))
        + light(uv - vec2(0.0, 1.0 / beam_size.y)) + light(uv + vec2(0.0, 1.0 / beam_size.y));
    color += 0.10 * max(halo * 0.25 - 0.25, 0.0);

    // Brighter phosphors draw wider beams.
    float luminance = dot(color, vec3(0.2126, 0.7152, 0.0722));
    float w = 0.50 + 0.08 * sqrt(luminance) - 0.14 * scanlines;
    float d = fract(uv.y * beam_size.y) - 0.5;
    float w2 = w * w;
    float profile = (exp(-d * d / w2) + exp(-(d - 1.0) * (d - 1.0) / w2) + exp(-(d + 1.0) * (d + 1.0) / w2))
        / (1.0 + 2.0 * exp(-1.0 / w2));
    // Fewer than two output lines per game line would alias into bands.
    color *= mix(1.0, profile, smoothstep(1.0, 2.0, viewport_size.y / beam_size.y));

    float column = mod(floor(gl_FragCoord.x), 3.0);
    vec3 mask = column < 0.5 ? vec3(1.0, 0.82, 0.82) : (column < 1.5 ? vec3(0.82, 1.0, 0.82) : vec3(0.82, 0.82, 1.0));
    color *= mix(vec3(1.0), 1.10 * mask, smoothstep(1.5, 3.0, viewport_size.x / beam_size.x));

    color *= 1.0 - 0.05 * dot(bent, bent);
    gl_FragColor = vec4(pow(max(color, 0.0), vec3(1.0 / 2.2)) * edge, 1.0);
}
)";

// Four hex digits, zero-padded: code 0x502 gives "OpenGL error 0x0502".
std::string gl_error_text(GLenum code) { return fmt::format("OpenGL error 0x{:04x}", code); }

} // namespace

// The && chain stops at the first name that fails to resolve, so the later slots stay null from
// the zero-initialisation. A table is returned only when every lookup has succeeded.
Result<GlFunctions> GlFunctions::load()
{
    GlFunctions gl {};
    bool ok = load_entry(gl.CreateProgram, "glCreateProgram") && load_entry(gl.CreateShader, "glCreateShader")
        && load_entry(gl.ShaderSource, "glShaderSource") && load_entry(gl.CompileShader, "glCompileShader")
        && load_entry(gl.GetShaderiv, "glGetShaderiv") && load_entry(gl.GetShaderInfoLog, "glGetShaderInfoLog")
        && load_entry(gl.DeleteShader, "glDeleteShader") && load_entry(gl.AttachShader, "glAttachShader")
        && load_entry(gl.LinkProgram, "glLinkProgram") && load_entry(gl.GetProgramiv, "glGetProgramiv")
        && load_entry(gl.GetProgramInfoLog, "glGetProgramInfoLog") && load_entry(gl.DeleteProgram, "glDeleteProgram")
        && load_entry(gl.UseProgram, "glUseProgram") && load_entry(gl.GetUniformLocation, "glGetUniformLocation")
        && load_entry(gl.Uniform1f, "glUniform1f") && load_entry(gl.Uniform2f, "glUniform2f")
        && load_entry(gl.Uniform1i, "glUniform1i") && load_entry(gl.ActiveTexture, "glActiveTexture")
        && load_entry(gl.BindBuffer, "glBindBuffer") && load_entry(gl.GenTextures, "glGenTextures")
        && load_entry(gl.DeleteTextures, "glDeleteTextures") && load_entry(gl.BindTexture, "glBindTexture")
        && load_entry(gl.TexImage2D, "glTexImage2D") && load_entry(gl.TexSubImage2D, "glTexSubImage2D")
        && load_entry(gl.TexParameteri, "glTexParameteri") && load_entry(gl.PixelStorei, "glPixelStorei")
        && load_entry(gl.GetIntegerv, "glGetIntegerv") && load_entry(gl.GetFloatv, "glGetFloatv")
        && load_entry(gl.Viewport, "glViewport") && load_entry(gl.IsEnabled, "glIsEnabled")
        && load_entry(gl.Enable, "glEnable") && load_entry(gl.Disable, "glDisable")
        && load_entry(gl.GetError, "glGetError") && load_entry(gl.Finish, "glFinish")
        && load_entry(gl.GetString, "glGetString");
    if (!ok)
        return fail(fmt::format("OpenGL function missing: {}", SDL_GetError()));
    return gl;
}

// A failed info query or a null name counts as not OpenGL.
bool is_opengl(SDL_Renderer* renderer)
{
    SDL_RendererInfo info {};
    return SDL_GetRendererInfo(renderer, &info) == 0 && info.name && std::string_view(info.name) == "opengl";
}

// Compiles the vertex stage, then the fragment stage, and links them. On any failure it deletes
// the shader and program made so far before returning the error, so only a linked program id
// escapes.
Result<GLuint> compile_sources(GlFunctions const& gl, char const* vertex, char const* fragment)
{
    GLuint program = gl.CreateProgram();
    if (program == 0)
        return fail(gl_error_text(gl.GetError()));
    for (auto [kind, source] :
         { std::pair { GLenum(GL_VERTEX_SHADER), vertex }, std::pair { GLenum(GL_FRAGMENT_SHADER), fragment } }) {
        GLuint shader = gl.CreateShader(kind);
        if (shader == 0) {
            GLenum code = gl.GetError();
            gl.DeleteProgram(program);
            return fail(gl_error_text(code));
        }
        // A null length array tells GL the source is NUL-terminated.
        gl.ShaderSource(shader, 1, &source, nullptr);
        gl.CompileShader(shader);
        GLint compiled = GL_FALSE;
        gl.GetShaderiv(shader, GL_COMPILE_STATUS, &compiled);
        if (compiled != GL_TRUE) {
            GLint length = 0;
            gl.GetShaderiv(shader, GL_INFO_LOG_LENGTH, &length);
            // The buffer has at least one byte, so data() has room for the terminator even when
            // the driver reports a zero length. The resize then trims to the first NUL, dropping
            // the unused tail.
            std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
            gl.GetShaderInfoLog(shader, static_cast<GLsizei>(log.size()), nullptr, log.data());
            log.resize(std::strlen(log.c_str()));
            gl.DeleteShader(shader);
            gl.DeleteProgram(program);
            return fail(fmt::format("CRT shader: {}", log));
        }
        gl.AttachShader(program, shader);
        gl.DeleteShader(shader); // stays alive while attached
    }
    gl.LinkProgram(program);
    GLint linked = GL_FALSE;
    gl.GetProgramiv(program, GL_LINK_STATUS, &linked);
    if (linked != GL_TRUE) {
        GLint length = 0;
        gl.GetProgramiv(program, GL_INFO_LOG_LENGTH, &length);
        std::string log(static_cast<size_t>(std::max(length, 1)), '\0');
        gl.GetProgramInfoLog(program, static_cast<GLsizei>(log.size()), nullptr, log.data());
        log.resize(std::strlen(log.c_str()));
        gl.DeleteProgram(program);
        return fail(fmt::format("CRT shader link: {}", log));
    }
    return program;
}

// Unpack alignment 1 lets rows of width*3 bytes be read with no padding: for width 321 a row is
// 963 bytes, not a multiple of 4. Unbinding the pixel-unpack buffer makes the data pointer passed
// to TexImage2D a client-memory address rather than an offset.
Unpack::Unpack(GlFunctions const& gl)
    : m_gl(gl)
{
    gl.GetIntegerv(GL_UNPACK_ALIGNMENT, &m_alignment);
    gl.GetIntegerv(GL_UNPACK_ROW_LENGTH, &m_row_length);
    gl.GetIntegerv(GL_UNPACK_SKIP_ROWS, &m_skip_rows);
    gl.GetIntegerv(GL_UNPACK_SKIP_PIXELS, &m_skip_pixels);
    gl.GetIntegerv(GL_PIXEL_UNPACK_BUFFER_BINDING, &m_buffer);
    gl.BindBuffer(GL_PIXEL_UNPACK_BUFFER, 0);
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    gl.PixelStorei(GL_UNPACK_ROW_LENGTH, 0);
    gl.PixelStorei(GL_UNPACK_SKIP_ROWS, 0);
    gl.PixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
}

// Puts back each value saved by the constructor, with the buffer rebound last.
Unpack::~Unpack()
{
    m_gl.PixelStorei(GL_UNPACK_ALIGNMENT, m_alignment);
    m_gl.PixelStorei(GL_UNPACK_ROW_LENGTH, m_row_length);
    m_gl.PixelStorei(GL_UNPACK_SKIP_ROWS, m_skip_rows);
    m_gl.PixelStorei(GL_UNPACK_SKIP_PIXELS, m_skip_pixels);
    m_gl.BindBuffer(GL_PIXEL_UNPACK_BUFFER, static_cast<GLuint>(m_buffer));
}

// Flushing first makes SDL submit its queued draws before GL is called directly. Uniform locations
// are optional: a uniform the GLSL compiler dropped reports -1, becomes nullopt, and draw skips
// it.
Result<std::unique_ptr<Crt>> Crt::create(SDL_Renderer* renderer)
{
    if (!is_opengl(renderer))
        return fail("CRT requires the desktop OpenGL renderer.");
    if (SDL_RenderFlush(renderer) != 0)
        return fail(SDL_GetError());
    // Plain new, because the default constructor is private and make_unique could not reach it.
    std::unique_ptr<Crt> crt(new Crt);
    // The immediate-mode calls used by draw are looked up apart from GlFunctions and need a
    // compatibility context.
    if (!load_entry(crt->m_begin, "glBegin") || !load_entry(crt->m_vertex, "glVertex2f")
        || !load_entry(crt->m_end, "glEnd"))
        return fail("OpenGL compatibility drawing is unavailable.");
    // TRY returns early on failure; the unique_ptr then destroys crt, and the destructor deletes
    // only handles that are non-zero.
    crt->m_gl = TRY(GlFunctions::load());
    crt->m_program = TRY(compile_sources(crt->m_gl, VERTEX_SHADER, FRAGMENT_SHADER));
    crt->m_gl.GenTextures(1, &crt->m_texture);
    if (crt->m_texture == 0) {
        GLenum code = crt->m_gl.GetError();
        return fail(gl_error_text(code)); // the destructor deletes the program
    }
    auto location = [&](char const* name) -> std::optional<GLint> {
        GLint at = crt->m_gl.GetUniformLocation(crt->m_program, name);
        return at < 0 ? std::nullopt : std::optional<GLint>(at);
    };
    crt->m_source_size = location("source_size");
    crt->m_beam_size = location("beam_size");
    crt->m_viewport_size = location("viewport_size");
    crt->m_curvature = location("curvature");
    crt->m_scanlines = location("scanlines");
    return crt;
}

Crt::~Crt()
{
    if (m_texture)
        m_gl.DeleteTextures(1, &m_texture);
    if (m_program)
        m_gl.DeleteProgram(m_program);
}

// glGetError returns one flag per call, so only the first pending error is reported here.
Result<void> Crt::check_error() const
{
    GLenum code = m_gl.GetError();
    if (code != GL_NO_ERROR)
        return fail(gl_error_text(code));
    return {};
}

// The byte count is computed in 64 bits, so 70000×70000×3 cannot wrap, and it must equal the span
// size exactly. The caller's texture binding is saved and put back around the upload.
Result<void> Crt::upload(SDL_Renderer* renderer, std::span<uint8_t const> rgb, uint32_t width, uint32_t height)
{
    if (SDL_RenderFlush(renderer) != 0)
        return fail(SDL_GetError());
    uint64_t bytes = static_cast<uint64_t>(width) * height * 3;
    if (width == 0 || height == 0 || width > static_cast<uint32_t>(std::numeric_limits<GLsizei>::max())
        || height > static_cast<uint32_t>(std::numeric_limits<GLsizei>::max()) || bytes != rgb.size())
        return fail("Invalid CRT RGB frame dimensions");
    GLint bound = 0;
    m_gl.GetIntegerv(GL_TEXTURE_BINDING_2D, &bound);
    {
        Unpack unpack(m_gl);
        m_gl.BindTexture(GL_TEXTURE_2D, m_texture);
        // The first upload always takes this branch: m_width starts at 0 and width has been
        // checked to be non-zero. Later frames of the same size only replace pixels.
        if (width != m_width || height != m_height) {
            m_gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGB, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0,
                            GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
            // Filtering and clamping are state of the texture object, so setting them together
            // with the storage is enough.
            m_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
            m_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
            m_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
            m_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
            m_width = width;
            m_height = height;
        } else {
            m_gl.TexSubImage2D(GL_TEXTURE_2D, 0, 0, 0, static_cast<GLsizei>(width), static_cast<GLsizei>(height),
                               GL_RGB, GL_UNSIGNED_BYTE, rgb.data());
        }
        m_gl.BindTexture(GL_TEXTURE_2D, static_cast<GLuint>(bound));
    }
    // Reports any error raised by the calls above.
    return check_error();
}

// Saves the program, viewport, active unit, the unit-0 binding and four capabilities. It disables
// blending, scissor, depth and culling so none of them alters the quad, and restores all of it
// after drawing.
Result<void> Crt::draw(SDL_Renderer* renderer, SDL_Rect rect, uint32_t game_width, uint8_t curvature, uint8_t scanlines)
{
    int output_w = 0, output_h = 0;
    if (SDL_GetRendererOutputSize(renderer, &output_w, &output_h) != 0)
        return fail(SDL_GetError());
    if (SDL_RenderFlush(renderer) != 0)
        return fail(SDL_GetError());

    GLint program = 0, active = 0, texture = 0;
    GLint viewport[4] = {};
    m_gl.GetIntegerv(GL_CURRENT_PROGRAM, &program);
    m_gl.GetIntegerv(GL_VIEWPORT, viewport);
    m_gl.GetIntegerv(GL_ACTIVE_TEXTURE, &active);
    m_gl.ActiveTexture(GL_TEXTURE0);
    // Queried after switching to unit 0, so the saved binding belongs to the unit that is rebound
    // below.
    m_gl.GetIntegerv(GL_TEXTURE_BINDING_2D, &texture);
    constexpr GLenum CAPABILITIES[] = { GL_BLEND, GL_SCISSOR_TEST, GL_DEPTH_TEST, GL_CULL_FACE };
    bool enabled[4];
    for (size_t i = 0; i < 4; ++i) {
        enabled[i] = m_gl.IsEnabled(CAPABILITIES[i]) == GL_TRUE;
        m_gl.Disable(CAPABILITIES[i]);
    }

    // OpenGL counts rows from the bottom.
    m_gl.Viewport(rect.x, output_h - rect.y - rect.h, rect.w, rect.h);
    m_gl.UseProgram(m_program);
    m_gl.BindTexture(GL_TEXTURE_2D, m_texture);
    if (m_source_size)
        m_gl.Uniform2f(*m_source_size, static_cast<float>(m_width), static_cast<float>(m_height));
    if (m_beam_size)
        m_gl.Uniform2f(*m_beam_size, static_cast<float>(game_width), 224.0f);
    if (m_viewport_size)
        m_gl.Uniform2f(*m_viewport_size, static_cast<float>(rect.w), static_cast<float>(rect.h));
    // The setting is capped at 100 and scaled by 0.0018, so the uniform is at most 0.18; a setting
    // of 50 gives 0.09. Scanlines map 0–100 to 0–1.
    if (m_curvature)
        m_gl.Uniform1f(*m_curvature, static_cast<float>(std::min<uint8_t>(curvature, 100)) * 0.0018f);
    if (m_scanlines)
        m_gl.Uniform1f(*m_scanlines, static_cast<float>(std::min<uint8_t>(scanlines, 100)) / 100.0f);
    // Four corners as a strip make two triangles, (-1,1),(-1,-1),(1,1) and (-1,-1),(1,1),(1,-1),
    // which cover the whole viewport.
    m_begin(GL_TRIANGLE_STRIP);
    m_vertex(-1.0f, 1.0f);
    m_vertex(-1.0f, -1.0f);
    m_vertex(1.0f, 1.0f);
    m_vertex(1.0f, -1.0f);
    m_end();

    // Restores in the reverse order of saving; the binding is restored while unit 0 is still
    // active.
    m_gl.BindTexture(GL_TEXTURE_2D, static_cast<GLuint>(texture));
    m_gl.ActiveTexture(static_cast<GLenum>(active));
    m_gl.UseProgram(static_cast<GLuint>(program));
    m_gl.Viewport(viewport[0], viewport[1], viewport[2], viewport[3]);
    for (size_t i = 0; i < 4; ++i)
        if (enabled[i])
            m_gl.Enable(CAPABILITIES[i]);
    return check_error();
}

// glFinish blocks until every queued GL command has completed; any error is checked afterwards.
Result<void> Crt::finish(SDL_Renderer* renderer)
{
    if (SDL_RenderFlush(renderer) != 0)
        return fail(SDL_GetError());
    m_gl.Finish();
    return check_error();
}

} // namespace quillon::desktop
