#include "section_combat/hits.h"

#include "projectile_doubles.h"

#include <gtest/gtest.h>

namespace quillon::section_combat {
namespace {
}
} // namespace quillon::section_combat
