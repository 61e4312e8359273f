#pragma once

// The fixture's title picture built through the loaders, as the title screen
// builds it: palette set 2, the font, the logo with its art, maps and sprites,
// the mountain picture and the two title texts.

#include "core/result.h"
#include "rom/image.h"
#include "vdp/vdp.h"

namespace quillon::front_vdp {

Result<vdp::Vdp> build_test_screen(rom::RomBytes rom);

} // namespace quillon::front_vdp
