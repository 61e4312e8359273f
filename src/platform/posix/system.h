#pragma once

// What the POSIX files of the platform share.

#include "platform/files.h"

#include <string>
#include <system_error>

#include <sys/stat.h>

namespace quillon::platform::posix {

inline std::string errno_text(int code) { return std::make_error_code(static_cast<std::errc>(code)).message(); }

inline FileIdentity identity_of(struct stat const& info) { return { uint64_t(info.st_dev), uint64_t(info.st_ino) }; }

inline int descriptor(SystemHandle const& handle) { return int(handle.get()); }

} // namespace quillon::platform::posix
