// The names Windows keeps for devices and the forms it rewrites, and the long form of its paths: text on every
// system.

#include "platform/text.h"

#include <fmt/format.h>

#include <array>
#include <vector>

namespace quillon::platform {

namespace {

char lower(char c) { return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c; }

bool same_letters(std::string_view a, std::string_view b)
{
    return a.size() == b.size()
        && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

// The device a component names, whatever extension follows: Windows opens "aux.bin" as AUX in any folder.
std::optional<std::string> device_of(std::string_view component)
{
    constexpr std::array<std::string_view, 6> DEVICES { "CON", "PRN", "AUX", "NUL", "CONIN$", "CONOUT$" };
    std::string_view base = component.substr(0, component.find('.'));
    // Spaces before the extension are dropped too ("nul .txt").
    while (!base.empty() && base.back() == ' ')
        base.remove_suffix(1);
    for (std::string_view device : DEVICES)
        if (same_letters(base, device))
            return std::string(device);
    // COM1 to COM9 and LPT1 to LPT9 (COM0 and LPT0 are plain names), and the superscript digits ¹ ² ³ that Windows
    // takes for 1 to 3 there.
    bool const port
        = base.size() >= 4 && (same_letters(base.substr(0, 3), "COM") || same_letters(base.substr(0, 3), "LPT"));
    std::string_view const number = port ? base.substr(3) : std::string_view();
    bool const digit = number.size() == 1 && number[0] >= '1' && number[0] <= '9';
    bool const superscript = number == "\u00b9" || number == "\u00b2" || number == "\u00b3";
    if (digit || superscript)
        return fmt::format("{}{}{}{}", char(lower(base[0]) - 32), char(lower(base[1]) - 32), char(lower(base[2]) - 32),
                           number);
    return std::nullopt;
}

// A letter no Windows file name may hold: the wildcards, the redirection and quoting marks, the separator of a
// stream (a drive's colon is taken off before), and control characters.
std::optional<char> refused_letter(std::string_view component)
{
    for (char c : component)
        if (std::string_view("<>:\"|?*").find(c) != std::string_view::npos || (c >= 1 && c < 32))
            return c;
    return std::nullopt;
}

} // namespace

std::optional<std::string> windows_path_problem(std::string_view path)
{
    auto separator = [](char c) { return c == '/' || c == '\\'; };
    // "\\?\C:\..." and "\\?\UNC\server\share\...": a drive or share path written whole, past the old length
    // limit. Only backslashes make that prefix; the rest is checked as any path is.
    std::string share;
    if (path.starts_with("\\\\?\\")) {
        std::string_view const rest = path.substr(4);
        auto letter = [](char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); };
        if (rest.size() >= 3 && letter(rest[0]) && rest[1] == ':' && rest[2] == '\\') {
            path = rest;
        } else if (rest.size() >= 4 && same_letters(rest.substr(0, 3), "UNC") && rest[3] == '\\') {
            // As "\\server\share\...", so that a server named "." or "?" is still the device namespace.
            share = "\\\\" + std::string(rest.substr(4));
            path = share;
        }
    }
    // \\.\pipe\name, \\.\COM1, \\?\GLOBALROOT\...: the system's own namespaces, never a file of a folder.
    if (path.size() >= 4 && separator(path[0]) && separator(path[1]) && (path[2] == '.' || path[2] == '?')
        && separator(path[3]))
        return std::string("is a device path, not a file in a folder");
    std::size_t at = 0;
    // A drive's "C:" is no file name.
    if (path.size() >= 2 && path[1] == ':')
        at = 2;
    while (at <= path.size()) {
        std::size_t end = at;
        while (end < path.size() && !separator(path[end]))
            ++end;
        std::string_view const component = path.substr(at, end - at);
        if (!component.empty() && component != "." && component != "..") {
            if (auto device = device_of(component))
                return fmt::format(
                    "names the device {} (\"{}\"), which Windows opens in every folder instead of a file", *device,
                    std::string(component));
            if (component.back() == '.' || component.back() == ' ')
                return fmt::format(
                    "has \"{}\", a name ending in a dot or a space, which Windows cannot open as it is written",
                    std::string(component));
            if (auto letter = refused_letter(component))
                return fmt::format("has \"{}\", a name with {}, which Windows does not allow in a file name",
                                   std::string(component),
                                   *letter >= 32 ? fmt::format("'{}'", *letter)
                                                 : fmt::format("the control character {:#04x}", int(*letter)));
        }
        at = end + 1;
    }
    return std::nullopt;
}

namespace {

bool separator(wchar_t c) { return c == L'/' || c == L'\\'; }

bool drive_letter(wchar_t c) { return (c >= L'A' && c <= L'Z') || (c >= L'a' && c <= L'z'); }

bool same_drive(wchar_t a, wchar_t b) { return (a | 0x20) == (b | 0x20); }

// An absolute path taken apart: the long form's root ("\\?\C:" or "\\?\UNC\server\share") and the names below.
struct Parts {
    std::wstring root;
    std::vector<std::wstring_view> names;
    // The drive letter, or 0 for a share.
    wchar_t drive = 0;
};

// Folds `tail`'s names onto `parts`, as the system does before the long form turns that off.
void fold(Parts& parts, std::wstring_view tail)
{
    while (!tail.empty()) {
        std::size_t end = 0;
        while (end < tail.size() && !separator(tail[end]))
            ++end;
        std::wstring_view const name = tail.substr(0, end);
        tail.remove_prefix(std::min(end + 1, tail.size()));
        if (name.empty() || name == L".")
            continue;
        if (name == L"..") {
            if (!parts.names.empty())
                parts.names.pop_back();
            continue;
        }
        parts.names.push_back(name);
    }
}

// "\\server\share" and what follows; none without both names.
std::optional<Parts> share_parts(std::wstring_view rest)
{
    auto take = [&rest]() {
        std::size_t end = 0;
        while (end < rest.size() && !separator(rest[end]))
            ++end;
        std::wstring_view const name = rest.substr(0, end);
        rest.remove_prefix(std::min(end + 1, rest.size()));
        return name;
    };
    std::wstring_view const server = take();
    std::wstring_view const share = take();
    if (server.empty() || share.empty())
        return std::nullopt;
    Parts parts;
    parts.root = L"\\\\?\\UNC\\";
    parts.root.append(server).append(L"\\").append(share);
    fold(parts, rest);
    return parts;
}

// A drive path ("C:\..."), a share's ("\\server\share\...") or either's long form; none for anything else.
std::optional<Parts> absolute_parts(std::wstring_view path)
{
    if (path.starts_with(L"\\\\?\\UNC\\"))
        return share_parts(path.substr(8));
    if (path.starts_with(L"\\\\?\\")) {
        path.remove_prefix(4);
    } else if (path.size() >= 2 && separator(path[0]) && separator(path[1])) {
        // "\\.\" and "\\?\" with a slash: the device namespace.
        bool const device
            = path.size() >= 3 && (path[2] == L'.' || path[2] == L'?') && (path.size() == 3 || separator(path[3]));
        return device ? std::nullopt : share_parts(path.substr(2));
    }
    if (path.size() < 3 || !drive_letter(path[0]) || path[1] != L':' || !separator(path[2]))
        return std::nullopt;
    Parts parts;
    parts.root = L"\\\\?\\";
    parts.root.append(path.substr(0, 2));
    parts.drive = path[0];
    fold(parts, path.substr(3));
    return parts;
}

} // namespace

std::optional<std::wstring> windows_long_path(std::wstring_view path, std::wstring_view current_folder)
{
    if (path.empty())
        return std::nullopt;
    // Already whole: the system takes it as written.
    if (path.starts_with(L"\\\\?\\")) {
        std::wstring_view const rest = path.substr(4);
        bool const drive = rest.size() >= 3 && drive_letter(rest[0]) && rest[1] == L':' && rest[2] == L'\\';
        bool const share = rest.starts_with(L"UNC\\") && absolute_parts(path);
        if (drive || share)
            return std::wstring(path);
        return std::nullopt;
    }
    std::optional<Parts> parts;
    bool const drive = path.size() >= 2 && drive_letter(path[0]) && path[1] == L':';
    if ((path.size() >= 2 && separator(path[0]) && separator(path[1]))
        || (drive && path.size() >= 3 && separator(path[2]))) {
        parts = absolute_parts(path);
    } else {
        parts = absolute_parts(current_folder);
        if (!parts)
            return std::nullopt;
        if (drive) {
            // "C:name" is relative to drive C's own current folder, which the caller passes.
            if (parts->drive == 0 || !same_drive(parts->drive, path[0]))
                return std::nullopt;
            fold(*parts, path.substr(2));
        } else if (separator(path[0])) {
            // "\name" is from the root of the current folder's drive or share.
            parts->names.clear();
            fold(*parts, path);
        } else {
            fold(*parts, path);
        }
    }
    if (!parts)
        return std::nullopt;
    std::wstring whole = std::move(parts->root);
    // A drive's root keeps its backslash: "\\?\C:" alone is the volume, not its root folder.
    if (parts->names.empty() && parts->drive != 0)
        whole += L'\\';
    for (std::wstring_view const name : parts->names)
        whole.append(L"\\").append(name);
    return whole;
}

} // namespace quillon::platform
