#pragma once

// Paths made from text and shown as text. Windows keeps paths as UTF-16 and reads a narrow string in the ANSI
// code page, so every path made from the program's text (UTF-8: the command line, settings, environment, pack
// files) goes through here, and so does every path shown in a message.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace quillon::platform {

// The path the UTF-8 text names. Bytes that are not UTF-8 pass through where the system keeps bytes (POSIX);
// on Windows the three bytes of an encoded surrogate (as utf8() writes one) give the lone surrogate back, and
// other bytes that are not UTF-8 become U+FFFD.
std::filesystem::path path_from_utf8(std::string_view text);

// The path as UTF-8, for messages and for files that keep paths. A name that is not Unicode gives text that is
// not valid UTF-8 on both systems, so the same checks refuse it: its own bytes (POSIX), or a lone surrogate as
// the three bytes of its code point (Windows, WTF-8).
std::string utf8(std::filesystem::path const& path);

// The lower-case form of a Unicode code point, by the system's tables (ASCII only where it has none).
char32_t lower_case(char32_t code);

// What is wrong with `path` as a file name where the system reserves names (Windows: device names such as CON,
// NUL or aux.bin in any folder, a name ending in a dot or a space, device paths such as \\.\pipe\name); none
// where nothing is, and always none on a system that reserves none.
std::optional<std::string> reserved_path_problem(std::filesystem::path const& path);

// Windows' rules, on every system, for the check above and its tests.
std::optional<std::string> windows_path_problem(std::string_view utf8_path);

// The path as Windows takes it whole, past its old limit of 260 characters: "\\?\C:\..." or
// "\\?\UNC\server\share\...". That form turns off the system's own rewriting, so this does it first: a
// relative path is taken from `current_folder` (for "C:name", the current folder of drive C), slashes become
// backslashes, and "." and ".." are folded, never above the drive or share. A name's trailing dots and spaces
// stay as they are (the check above refuses those names). A long form given is kept as it is. None where
// there is no such form: an empty path, a device path (\\.\, any other \\?\), a share without a name, or a
// relative path where the current folder is not an absolute one (for "C:name", not on drive C).
// Text logic only, so that it is tested on every system.
std::optional<std::wstring> windows_long_path(std::wstring_view path, std::wstring_view current_folder);

} // namespace quillon::platform
