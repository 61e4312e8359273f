#pragma once

// What the title's and the options screen's tests share: a scene context over
// a fixture image and a factory with both screens.

#include "fixture/default_fixture.h"
#include "modes/factory.h"
#include "options/options_screen.h"
#include "title/title.h"

#include <gtest/gtest.h>

#include <memory>

namespace quillon::front_menus_test {

inline modes::SceneContext context(rom::RomBytes rom = fixture::default_fixture())
{
    auto made = modes::SceneContext::create(rom);
    EXPECT_TRUE(made) << made.error();
    return made ? std::move(*made) : modes::SceneContext {};
}

// The title and the options screen; `more` then adds or replaces rows.
template <typename More = void (*)(modes::SceneBuilders&)>
std::shared_ptr<modes::SceneBuilders> builders(More more = [](modes::SceneBuilders&) {})
{
    auto b = std::make_shared<modes::SceneBuilders>();
    title::add_title(b);
    options::add_options_screen(b);
    more(*b);
    return b;
}

} // namespace quillon::front_menus_test
