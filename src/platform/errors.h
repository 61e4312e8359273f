#pragma once

// What the system says went wrong, as text for messages.

#include <string>
#include <system_error>

namespace quillon::platform {

// The text for an error a system call or std::filesystem reported, as UTF-8 and without a closing full stop. The
// errors a player meets most read as the C library words them, the same on every system; the rest in the
// system's own words and language. (Windows words a system error in the user's ANSI code page unless asked for
// UTF-16, and std::filesystem's errors carry Windows codes there.)
std::string error_text(std::error_code const& error);

} // namespace quillon::platform
