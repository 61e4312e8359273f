/*
 * Turns input-script text into one input::Input per tick, and reads such a script from a file.
 * parse_input_script walks the text line by line, cuts comments and blanks with trim, splits off
 * an optional repeat count after a star, parses the mask through parse_mask, parse_unsigned and
 * digit_value, and expands each line into that many ticks. read_input_script checks the file's
 * size against MAX_SCRIPT_BYTES, reads it whole and hands the text to parse_input_script,
 * prefixing every failure with the path.
 */
#include "input_script/script.h"
#include "platform/errors.h"
#include "platform/files.h"
#include "platform/text.h"

#include "core/utf8.h"

#include <fmt/format.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <system_error>

namespace quillon::input_script {

namespace {

std::string_view trim(std::string_view text)
{
    constexpr std::string_view BLANKS = " \t\n\v\f\r";
    // A line of blanks only comes back empty, which the parser skips like a blank line.
    auto const first = text.find_first_not_of(BLANKS);
    if (first == std::string_view::npos)
        return {};
    auto const last = text.find_last_not_of(BLANKS);
    return text.substr(first, last - first + 1);
}

int digit_value(char c, unsigned base)
{
    int value = -1;
    if (c >= '0' && c <= '9')
        value = c - '0';
    else if (c >= 'a' && c <= 'f')
        value = c - 'a' + 10;
    else if (c >= 'A' && c <= 'F')
        value = c - 'A' + 10;
    // A letter beyond the base is rejected: 'a' gives 10, which is not below 10 in base 10, so the
    // result is -1.
    return value >= 0 && unsigned(value) < base ? value : -1;
}

// Digits after an optional "+", no larger than `limit`.
std::optional<std::uint64_t> parse_unsigned(std::string_view text, unsigned base, std::uint64_t limit)
{
    if (!text.empty() && text.front() == '+')
        text.remove_prefix(1);
    if (text.empty())
        return std::nullopt;
    std::uint64_t value = 0;
    for (char c : text) {
        int const digit = digit_value(c, base);
        // Checked before multiplying so the value never passes limit: with limit 0xFFFF in base
        // 16, 0xFFF followed by F passes because (0xFFFF - 15) / 16 is 0xFFF, giving 0xFFFF, and
        // any further digit fails.
        if (digit < 0 || value > (limit - unsigned(digit)) / base)
            return std::nullopt;
        value = value * base + unsigned(digit);
    }
    return value;
}

std::optional<std::uint16_t> parse_mask(std::string_view text)
{
    constexpr std::uint64_t WORD_LIMIT = 0xFFFF;
    // Only a lowercase "0x" selects hexadecimal; "0X10" goes to the decimal parse and fails on the
    // X.
    auto const value = text.starts_with("0x") ? parse_unsigned(text.substr(2), 16, WORD_LIMIT)
                                              : parse_unsigned(text, 10, WORD_LIMIT);
    if (!value)
        return std::nullopt;
    return static_cast<std::uint16_t>(*value);
}

} // namespace

Result<std::vector<input::Input>> parse_input_script(std::string_view text)
{
    std::vector<input::Input> tape;
    std::uint16_t previous = 0;
    // Counts every line, blank and comment lines too, so messages give the 1-based line of the
    // text.
    std::uint64_t line_number = 0;
    text = without_byte_order_mark(text);
    while (!text.empty()) {
        ++line_number;
        auto const end = text.find('\n');
        std::string_view line = text.substr(0, end);
        // A last line without a newline is consumed whole; a carriage return before a newline is
        // removed by trim below.
        text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);

        line = trim(line.substr(0, line.find('#')));
        if (line.empty())
            continue;

        std::string_view mask_text = line;
        std::uint64_t count = 1;
        if (auto const star = line.find('*'); star != std::string_view::npos) {
            mask_text = trim(line.substr(0, star));
            auto const parsed = parse_unsigned(trim(line.substr(star + 1)), 10, UINT64_MAX);
            // A count of zero is refused, which also keeps count - 1 below from wrapping.
            if (!parsed || *parsed == 0)
                return fail(fmt::format("invalid repeat count at line {}", line_number));
            count = *parsed;
        }
        auto const mask = parse_mask(mask_text);
        if (!mask)
            return fail(fmt::format("invalid button mask at line {}", line_number));
        // Only the twelve button bits, 0x0FFF, may be set.
        if (*mask > input::ALL_BUTTONS_MASK)
            return fail(fmt::format("unknown button bits at line {}", line_number));
        // tape.size() never exceeds MAX_TAPE_TICKS, so the subtraction cannot wrap and even a
        // 64-bit count cannot grow the tape past the cap.
        if (count > MAX_TAPE_TICKS - tape.size())
            return fail(fmt::format("input script longer than {} ticks at line {}", MAX_TAPE_TICKS, line_number));

        // Only the first tick of a line reports presses, of the buttons the previous line did not
        // hold: previous 0x10 and mask 0x30 give pressed 0x20; the repeats carry pressed 0.
        tape.push_back({ .held = *mask, .pressed = static_cast<std::uint16_t>(*mask & ~previous) });
        tape.insert(tape.end(), count - 1, input::Input { .held = *mask, .pressed = 0 });
        previous = *mask;
    }
    return tape;
}

Result<std::vector<input::Input>> read_input_script(std::filesystem::path const& path)
{
    auto const path_failure
        = [&](std::string_view message) { return fail(fmt::format("{}: {}", platform::utf8(path), message)); };
    auto const stamp = platform::file_stamp(path);
    if (!stamp)
        return path_failure(stamp.error());
    uint64_t const size = stamp->size;
    if (size > MAX_SCRIPT_BYTES)
        return path_failure(fmt::format("input script is larger than {} MiB", MAX_SCRIPT_BYTES >> 20));

    std::FILE* file = platform::open_stdio(path, "rb");
    if (!file)
        return path_failure(std::strerror(errno));
    // One byte of room past the size tells a file that grew since it was measured.
    std::string text(static_cast<std::size_t>(size) + 1, '\0');
    std::size_t const read = std::fread(text.data(), 1, text.size(), file);
    bool const failed = std::ferror(file) != 0;
    // errno is captured before fclose, which may change it.
    int const read_errno = errno;
    std::fclose(file);
    if (failed)
        return path_failure(std::strerror(read_errno));
    if (read > size)
        return path_failure("input script changed while it was read");
    // A file that shrank after it was measured is parsed at its shorter length.
    text.resize(read);

    auto tape = parse_input_script(text);
    if (!tape)
        return path_failure(tape.error());
    return tape;
}

} // namespace quillon::input_script
