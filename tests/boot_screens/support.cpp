/*
 * Helpers shared by the boot screen tests. One builds the boot screens' builder set, with a
 * Placeholder title when asked for. One makes a scene context over an image, failing the test and
 * returning a default context if creation fails. replaced reads the mode out of a Replace
 * transition.
 */
#include "support.h"

#include "fixture/default_fixture.h"

#include <gtest/gtest.h>

namespace quillon::boot_screens::test {

std::shared_ptr<modes::SceneBuilders> boot_factory(WithTitle title)
{
    auto builders = std::make_shared<modes::SceneBuilders>();
    add_boot_screens(builders);
    // With WithTitle::No, the title builder stays as add_boot_screens left it.
    if (title == WithTitle::Yes)
        builders->title = [](modes::SceneContext context) -> modes::ModePtr {
            return std::make_unique<Placeholder>("Title", std::move(context));
        };
    return builders;
}

modes::SceneContext fixture_context(rom::RomBytes rom)
{
    auto context = modes::SceneContext::create(rom);
    EXPECT_TRUE(context) << context.error();
    return context ? std::move(*context) : modes::SceneContext {};
}

modes::SceneContext fixture_context() { return fixture_context(fixture::default_fixture()); }

modes::Mode* replaced(std::optional<modes::Transition>& transition)
{
    if (!transition)
        return nullptr;
    // Any other kind of transition gives null, the same as no transition at all.
    auto* replace = std::get_if<modes::transition::Replace>(&transition->kind);
    return replace ? replace->mode.get() : nullptr;
}

} // namespace quillon::boot_screens::test
