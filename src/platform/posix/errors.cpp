// The system's error texts on POSIX systems: the C library's own words.

#include "platform/errors.h"

namespace quillon::platform {

std::string error_text(std::error_code const& error) { return error.message(); }

} // namespace quillon::platform
