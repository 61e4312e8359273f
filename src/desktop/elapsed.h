#pragma once

#include <chrono>

namespace quillon::desktop {

// Milliseconds since `start`, for the timings the presentation paths report.
inline float ms_since(std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<float, std::milli>(std::chrono::steady_clock::now() - start).count();
}

} // namespace quillon::desktop
