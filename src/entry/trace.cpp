/*
 * Writes the headless trace as CSV through a C stdio file with a fully buffered 8192-byte buffer
 * that the writer owns. create opens the file and writes the header line before returning the
 * writer. Each row is formatted into a memory buffer and goes to the private write as one block.
 * flush pushes out what is buffered, and every failure carries the system's text for errno.
 */
#include "entry/trace.h"
#include "platform/files.h"

#include <fmt/format.h>

#include <cerrno>
#include <system_error>

namespace quillon::entry {

std::string_view const TRACE_HEADER
    = "tick,part,x_fixed,y_fixed,vy,camera_x,camera_y,grounded,complete,round,substage,health,score,lives\n";

namespace {

constexpr size_t BUFFER_SIZE = 8192;

std::string system_error_text(int error) { return std::generic_category().message(error); }

} // namespace

TraceWriter::TraceWriter(std::FILE* file)
    : m_file(file)
    , m_buffer(std::make_unique<char[]>(BUFFER_SIZE))
{
    // setvbuf has to come before the first write on the stream, which create makes with the
    // header.
    std::setvbuf(m_file.get(), m_buffer.get(), _IOFBF, BUFFER_SIZE);
}

Result<TraceWriter> TraceWriter::create(std::filesystem::path const& path)
{
    // errno is cleared first so the text describes this open and not an earlier call.
    errno = 0;
    std::FILE* file = platform::open_stdio(path, "wb");
    if (!file)
        return fail(system_error_text(errno));
    TraceWriter writer(file);
    TRY(writer.write(TRACE_HEADER));
    return writer;
}

Result<void> TraceWriter::write(std::string_view text)
{
    errno = 0;
    if (std::fwrite(text.data(), 1, text.size(), m_file.get()) != text.size())
        return fail(system_error_text(errno));
    return {};
}

Result<void> TraceWriter::write_game_row(TraceRow const& row)
{
    fmt::memory_buffer line;
    // fmt prints the two bools as true or false and the uint8_t fields as numbers.
    fmt::format_to(std::back_inserter(line), "{},{},{},{},{},{},{},{},{},{},{},{},{},{}\n", row.tick, row.part,
                   row.x_fixed, row.y_fixed, row.vy, row.camera_x, row.camera_y, row.grounded, row.complete, row.round,
                   row.substage, row.health, row.score, row.lives);
    return write(std::string_view(line.data(), line.size()));
}

Result<void> TraceWriter::write_menu_row(uint64_t tick, bool ending)
{
    fmt::memory_buffer line;
    // Fourteen columns, as in the header: the tick, seven empty, the ending flag in the complete
    // column, then five empty.
    fmt::format_to(std::back_inserter(line), "{},,,,,,,,{},,,,,\n", tick, ending);
    return write(std::string_view(line.data(), line.size()));
}

Result<void> TraceWriter::flush()
{
    errno = 0;
    if (std::fflush(m_file.get()) != 0)
        return fail(system_error_text(errno));
    return {};
}

} // namespace quillon::entry
