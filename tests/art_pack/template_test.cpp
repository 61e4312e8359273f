/*
 * Tests export_template, which writes a paintable art pack for one stage part at a chosen scale.
 * The first test covers refusals: a scale outside 1..10, a folder that already exists, or one
 * whose parent is missing each give an error and leave the disk unchanged. The other tests export
 * into the per-test folder and read the result back through read_manifest, decode_png_rgba and
 * ArtPack::load. An export left as it is loads with no replacements. Repainting a single cell
 * gives exactly one replacement.
 */
#include "art_pack/template.h"

#include "art_pack/pack.h"
#include "art_pack/png.h"
#include "art_pack/source.h"
#include "fixture/default_fixture.h"
#include "pack_files.h"
#include "temp_folder.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

namespace quillon::art_pack {
namespace {

namespace fs = std::filesystem;

// Reads in binary mode so the text and its newline counts match the file byte for byte.
std::string read_text(fs::path const& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

class ExportTemplate : public test::TempFolder {
protected:
    // Round 1, substage 1, part 0, which the README heading shows as "Stage 1-1, part 0".
    stage::StageId const m_stage { 1, 1, 0 };
};

TEST_F(ExportTemplate, RefusesBadScalesAndExistingFolders)
{
    // 0 and 11 are the nearest values outside 1..10. Neither may leave a folder behind.
    for (uint32_t scale : { 0u, 11u }) {
        auto exported = export_template(fixture::default_fixture(), m_stage, m_dir / "t", scale);
        ASSERT_FALSE(exported);
        EXPECT_EQ(exported.error(), "template scale must be 1..10");
        EXPECT_FALSE(fs::exists(m_dir / "t"));
    }
    // A valid scale is still refused when the folder exists, and the file already in it stays
    // unchanged.
    test::write_file(m_dir / "taken" / "keep.txt", "mine");
    auto exported = export_template(fixture::default_fixture(), m_stage, m_dir / "taken", 1);
    ASSERT_FALSE(exported);
    EXPECT_EQ(exported.error(), "choose a new export folder: File exists");
    EXPECT_EQ(read_text(m_dir / "taken" / "keep.txt"), "mine");
    // Parent folder a does not exist, so the export fails with the system's message instead of
    // making folders.
    auto no_parent = export_template(fixture::default_fixture(), m_stage, m_dir / "a" / "b", 1);
    ASSERT_FALSE(no_parent);
    EXPECT_EQ(no_parent.error(), "choose a new export folder: No such file or directory");
}

TEST_F(ExportTemplate, WritesACompletePackThatLoadsUntouched)
{
    fs::path const folder = m_dir / "t";
    ASSERT_TRUE(export_template(fixture::default_fixture(), m_stage, folder, 2));

    auto manifest = read_manifest(*PackSource::open(folder));
    ASSERT_TRUE(manifest) << manifest.error();
    EXPECT_EQ(manifest->name, "My art pack");
    EXPECT_TRUE(manifest->player_frames.empty());
    ASSERT_EQ(manifest->sheets.size(), 5u); // the fixture's frames fit one player sheet at 2x
    std::vector<std::string> files;
    for (Sheet const& sheet : manifest->sheets) {
        files.push_back(sheet.file);
        auto image = decode_png_rgba(folder / sheet.file);
        ASSERT_TRUE(image) << image.error();
        // Each PNG is the sheet's recorded size multiplied by the export scale of 2.
        EXPECT_EQ(image->width, sheet.width * 2) << sheet.file;
        EXPECT_EQ(image->height, sheet.height * 2) << sheet.file;
    }
    EXPECT_EQ(files,
              (std::vector<std::string> { "player.png", "stage-line-0.png", "stage-line-1.png", "stage-line-2.png",
                                          "stage-line-3.png" }));
    EXPECT_EQ(manifest->sheets[1].width, 128u);
    EXPECT_EQ(manifest->sheets[1].height % 8, 0u);

    std::string const readme = read_text(folder / "README.txt");
    EXPECT_EQ(std::count(readme.begin(), readme.end(), '\n'), 29);
    EXPECT_TRUE(
        readme.starts_with("Quillon art pack template v1\n\nStage 1-1, part 0. PNGs exported at 2x.\n\n1. Paint"));
    EXPECT_TRUE(readme.ends_with("into art-packs/ and select it from Artwork; extraction is not needed.\n"));

    std::string const frames = read_text(folder / "frames.txt");
    EXPECT_TRUE(frames.starts_with(
        "Player frame positions (original pixel coordinates):\nFrame 0: file=player.png, x=4, y=4, "))
        << frames.substr(0, 200);
    EXPECT_EQ(std::count(frames.begin(), frames.end(), '\n'), 203);
    // Exactly eight entries: the five sheets, README.txt, frames.txt and one more, which leaves no
    // room for stray files.
    EXPECT_EQ(std::set<fs::path>(fs::directory_iterator(folder), fs::directory_iterator()).size(), 8u);

    auto pack = ArtPack::load(folder);
    ASSERT_TRUE(pack) << pack.error();
    // An untouched export gives no replacements, yet the loaded pack still records the scale it
    // was exported at.
    EXPECT_EQ(pack->replacement_count(), 0u);
    EXPECT_EQ(pack->scale, 2u);
}

TEST_F(ExportTemplate, OneRepaintedCellIsOneReplacement)
{
    fs::path const folder = m_dir / "t";
    ASSERT_TRUE(export_template(fixture::default_fixture(), m_stage, folder, 4));
    auto manifest = *read_manifest(*PackSource::open(folder));
    Sheet const& sheet = manifest.sheets.at(1);
    ASSERT_FALSE(sheet.cells.empty());
    Cell const& cell = sheet.cells.back();
    auto image = *decode_png_rgba(folder / sheet.file);
    // A white diagonal across the cell, in the sheet's 4x texels.
    for (uint64_t i = 0; i < 32; ++i)
        image.pixels[(cell.y * 4 + i) * image.width + cell.x * 4 + i] = { 255, 255, 255, 255 };
    // Overwrites the exported sheet in place so the next load sees the painted texels.
    ASSERT_TRUE(write_png_rgba(folder / sheet.file, uint32_t(image.width), uint32_t(image.height), image.pixels));

    auto pack = ArtPack::load(folder);
    ASSERT_TRUE(pack) << pack.error();
    EXPECT_EQ(pack->replacement_count(), 1u);
    EXPECT_EQ(pack->scale, 4u);
    auto art = pack->replacement(*parse_tile_hex(cell.tile), 0);
    ASSERT_TRUE(art);
    // If a row is 32 texels wide, index 33 is row 1, column 1, a point on the painted diagonal.
    EXPECT_EQ(art->pixels[33], (Rgba { 255, 255, 255, 255 }));
}

} // namespace
} // namespace quillon::art_pack
