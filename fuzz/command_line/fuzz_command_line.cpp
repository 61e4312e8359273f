// Arguments are the input split at NUL bytes; any bytes at all must parse or fail with a message.

#include "command_line/options.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(uint8_t const* data, size_t size)
{
    std::vector<std::string> arguments(1);
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            arguments.emplace_back();
        else
            arguments.back().push_back(static_cast<char>(data[i]));
    }
    auto const parsed = quillon::command_line::parse_command_line(arguments);
    if (!parsed && parsed.error().empty())
        __builtin_trap();
    return 0;
}
