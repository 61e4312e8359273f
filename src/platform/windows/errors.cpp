// The system's error texts on Windows.

#include "platform/windows/system.h"

#include "platform/errors.h"

#include <fmt/format.h>

namespace quillon::platform {

using windows::narrow;
using windows::system_text;

// The C library's text for the errors a player meets most, so that a message
// reads the same as on Linux and as the runtime's own file errors; the system's
// text for the rest.
std::string windows::system_text(DWORD code)
{
    auto const same_as = [](std::errc error) { return std::make_error_code(error).message(); };
    switch (code) {
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME: return same_as(std::errc::no_such_file_or_directory);
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
    case ERROR_LOCK_VIOLATION:
    case ERROR_WRITE_PROTECT: return same_as(std::errc::permission_denied);
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS: return same_as(std::errc::file_exists);
    case ERROR_DISK_FULL:
    case ERROR_HANDLE_DISK_FULL: return same_as(std::errc::no_space_on_device);
    case ERROR_DIRECTORY: return same_as(std::errc::not_a_directory);
    case ERROR_DIR_NOT_EMPTY: return same_as(std::errc::directory_not_empty);
    case ERROR_INVALID_NAME:
    case ERROR_INVALID_PARAMETER: return same_as(std::errc::invalid_argument);
    case ERROR_NOT_ENOUGH_MEMORY:
    case ERROR_OUTOFMEMORY: return same_as(std::errc::not_enough_memory);
    default: break;
    }
    // As UTF-16, never in the ANSI code page: a French system's "Pas prêt" would reach a message as cp1252.
    wchar_t* buffer = nullptr;
    DWORD const length
        = ::FormatMessageW(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
                           nullptr, code, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
    std::string text = length ? narrow({ buffer, length }) : fmt::format("system error {}", code);
    ::LocalFree(buffer);
    // The system's texts end in a full stop and often a line break; messages add their own ending.
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r' || text.back() == '.' || text.back() == ' '))
        text.pop_back();
    return text;
}

std::string error_text(std::error_code const& error)
{
    if (error.category() == std::system_category())
        return system_text(DWORD(error.value()));
    return error.message();
}

} // namespace quillon::platform
