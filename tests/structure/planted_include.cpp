// Built by the structure tests only: the content's registrations, included
// from a target that links the engine alone, must not compile.
#include "bosses/content.h"

namespace quillon::structure_test {

auto const registrations = &bosses::handler_registrations;

} // namespace quillon::structure_test
