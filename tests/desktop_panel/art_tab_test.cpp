// The art packs tab: the template folder rule and the requests its buttons make.
#include <filesystem>

#include <gtest/gtest.h>

#include "desktop_panel/art_tab.h"
#include "desktop_panel/driver.h"
#include "support/system.h"

namespace art_tab_cases {

using namespace quillon;
namespace fs = std::filesystem;
using desktop_panel::ArtPanel;
using Kind = loop::ArtRequest::Kind;

// Checks the art packs tab in two ways. First, `template_folder` either turns a typed name into a
// folder inside the library or refuses it with one fixed message. Second, the tab's buttons are
// clicked through `GuiDriver` in a window named "tab", and each click leaves its `ArtRequest` in
// the fixture's `request` field. The fixture builds an `ArtPanel` over a fresh temporary folder
// for each test and destroys the panel before removing that folder. `click` clears the last
// request first, so a test sees only what its own click made.
TEST(TemplateFolder, OnePlainNameInsideTheLibrary)
{
    fs::path const library = "/packs";
    struct Case {
        char const* name;
        std::optional<fs::path> folder;
    };
    // Surrounding spaces and tabs are trimmed, so "  mine \t" becomes /packs/mine, and an inner
    // dot is kept. Empty or blank names are refused, as are ".", "..", either slash and a
    // drive-style colon.
    Case const cases[] {
        { "  mine \t", fs::path("/packs/mine") },
        { "a.b", fs::path("/packs/a.b") },
        { "", std::nullopt },
        { "   ", std::nullopt },
        { ".", std::nullopt },
        { "..", std::nullopt },
        { "a/b", std::nullopt },
        { "a\\b", std::nullopt },
        { "c:", std::nullopt },
    };
    for (auto const& c : cases) {
        auto folder = desktop_panel::template_folder(library, c.name);
        if (c.folder) {
            ASSERT_TRUE(folder.has_value()) << c.name;
            EXPECT_EQ(*folder, *c.folder);
        } else {
            ASSERT_FALSE(folder.has_value()) << c.name;
            EXPECT_EQ(folder.error(), "Choose a folder name inside the art-packs folder.");
        }
    }
    // The string is built with an explicit length of 3 so it keeps the embedded NUL byte, and that
    // name is refused as well.
    EXPECT_FALSE(desktop_panel::template_folder(library, std::string("a\0b", 3)).has_value());
}

namespace {

struct ArtTab : ::testing::Test {
    fs::path folder = quillon::test::temp_path("quillon-art-tab");
    desktop::test::GuiDriver driver;
    std::optional<ArtPanel> state;
    // There are two stages: 1-1 with three parts and 2-1 with one part. The export test relies on
    // 2-1 being the last entry and having a single part.
    desktop_panel::StageList stages { { { 1, 1, 0 }, 3 }, { { 2, 1, 0 }, 1 } };
    std::optional<loop::ArtRequest> request;

    void SetUp() override
    {
        fs::create_directories(folder);
        state.emplace(folder);
    }
    void TearDown() override
    {
        state.reset(); // its reader's thread is joined before the folder goes
        fs::remove_all(folder);
    }

    auto tab()
    {
        // Every frame places the window at the same spot and size, so the driver's row-by-row scan
        // finds widgets at the same pixels from frame to frame.
        return [this] {
            ImGui::SetNextWindowPos(ImVec2(0, 0));
            ImGui::SetNextWindowSize(ImVec2(900, 990));
            ImGui::Begin("tab");
            // Only a non-empty result is stored, so a frame that makes no request keeps whatever
            // an earlier frame made.
            if (auto made = desktop_panel::art_tab(*state, stages, "Original", ""))
                request = made;
            ImGui::End();
        };
    }
    bool click(char const* label)
    {
        // The request is cleared first, so a click whose button makes no request leaves `request`
        // empty instead of holding a previous one.
        request.reset();
        // The identity is taken inside a window with the same name, "tab", so it sits on the same
        // ID stack as the tab's own widgets.
        return driver.click(tab(), [label] {
            ImGui::Begin("tab");
            ImGuiID const id = ImGui::GetID(label);
            ImGui::End();
            return id;
        });
    }
};

TEST_F(ArtTab, ReloadWithoutASelectionAsksForTheOriginal)
{
    ASSERT_TRUE(click("Reload artwork"));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->kind, Kind::Original);
}

TEST_F(ArtTab, ExportGoesIntoTheLibraryAtFourTimesByDefault)
{
    state->template_name = " fresh ";
    state->stage_index = 7; // beyond the list: the last stage
    state->part = 5;        // beyond its parts: the last part
    ASSERT_TRUE(click("Export easy mode template"));
    ASSERT_TRUE(request);
    EXPECT_EQ(request->kind, Kind::Export);
    // The leading and trailing spaces of " fresh " are trimmed before the folder is joined to the
    // library.
    EXPECT_EQ(request->path, folder / "fresh");
    EXPECT_EQ(request->scale, 4u);
    // Stage index 7 is pulled back to the last stage, 2-1, and part 5 is pulled back to that
    // stage's only part, 0.
    EXPECT_EQ(std::tuple(request->round, request->substage, request->part), std::tuple(2, 1, 0));
}

TEST_F(ArtTab, ARefusedNameMakesNoRequest)
{
    state->template_name = "..";
    ASSERT_TRUE(click("Export easy mode template"));
    EXPECT_FALSE(request);
    // A refused name is reported through `export_error` with the same message `template_folder`
    // gives, and no request is made.
    EXPECT_EQ(state->export_error, "Choose a folder name inside the art-packs folder.");
}

TEST_F(ArtTab, ThePackFolderFieldShowsBytesThatAreNotUnicodeAsReplacements)
{
    // `path_of` builds the folder name from bytes that are not valid UTF-8, so the field has to
    // show something for them.
    fs::path const odd = folder / quillon::test::path_of("packs-" + quillon::test::not_unicode());
    // This replaces the panel made in `SetUp`, which is destroyed here before the new one is built
    // over the odd folder.
    state.emplace(odd);
    ASSERT_TRUE(click("Pack folder"));
    // Clicking the field makes it the active widget, and its input state keeps the text the field
    // was opened with.
    ImGuiInputTextState const* field = ImGui::GetInputTextState(ImGui::GetCurrentContext()->ActiveId);
    ASSERT_TRUE(field);
    // `InitialTextA`'s size includes the terminating NUL, so one is taken off; the `max` keeps an
    // empty buffer from giving a negative length.
    std::string const shown(field->InitialTextA.Data, std::size_t(std::max(field->InitialTextA.Size - 1, 0)));
    // The expected text ends in a single U+FFFD written as UTF-8.
    EXPECT_EQ(shown, quillon::test::utf8(folder / "packs-") + "\xEF\xBF\xBD");
}

TEST_F(ArtTab, WithoutStagesThereIsNoExport)
{
    stages.clear();
    driver.frame(tab());
    // With no stages the export button is never drawn, so the scan finds no widget with that
    // identity and `click` returns false.
    EXPECT_FALSE(click("Export easy mode template"));
}

} // namespace
} // namespace art_tab_cases
