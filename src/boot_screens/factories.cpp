/*
 * Registers the builders of the boot screens and routes their exits through the scene factory, or
 * to nothing when the builders are gone.
 */
#include "boot_screens/factories.h"

#include "boot_screens/intro.h"
#include "boot_screens/orvo_logo.h"
#include "boot_screens/story.h"

namespace quillon::boot_screens {

void add_boot_screens(std::shared_ptr<modes::SceneBuilders> const& builders)
{
    // The builders capture a weak handle to themselves, because a strong one would make them own
    // themselves. Once they are destroyed, lock() gives an empty Scenes, and leave_to then answers
    // nothing.
    std::weak_ptr<modes::SceneBuilders const> const self = builders;
    builders->startup_logo = [self](modes::SceneContext context, std::uint8_t variant) -> modes::ModePtr {
        return std::make_unique<OrvoLogo>(std::move(context), variant, self.lock());
    };
    builders->intro = [self](modes::SceneContext context, bool second_part) -> modes::ModePtr {
        return std::make_unique<Intro>(std::move(context), second_part ? IntroPart::Second : IntroPart::First,
                                       self.lock());
    };
    builders->story = [self](modes::SceneContext context) -> modes::ModePtr {
        return Story::build(std::move(context), self.lock());
    };
}

std::optional<modes::Transition> leave_to(Scenes const& scenes, modes::SceneContext const& context,
                                          std::uint8_t request)
{
    if (!scenes)
        return std::nullopt;
    return modes::make_scene(*scenes, context, request);
}

} // namespace quillon::boot_screens
