#pragma once

// Work on a thread of its own catches what it throws at the thread's edge: past that edge nothing catches it,
// and the program would end at once, without its exit save.

#include <exception>
#include <new>
#include <string>

namespace quillon {

// Inside a catch block: what was thrown, as the end of a message.
inline std::string caught_reason()
{
    try {
        throw;
    } catch (std::bad_alloc const&) {
        return "not enough memory";
    } catch (std::exception const& error) {
        return error.what();
    } catch (...) {
        return "an unexpected exception";
    }
}

// A message that needs no memory to make, for when even the message could not be had.
inline constexpr char const* NO_MEMORY = "out of memory";

} // namespace quillon
