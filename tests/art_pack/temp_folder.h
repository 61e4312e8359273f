/*
 * Gives each test an empty folder under the system temp directory, named by process id and test
 * name, made in SetUp and deleted in TearDown.
 */
#pragma once

#include <fmt/format.h>
#include <gtest/gtest.h>

#include "support/system.h"

#include <filesystem>

namespace quillon::art_pack::test {

// A fresh folder per test, named after it and removed afterwards.
class TempFolder : public ::testing::Test {
protected:
    void SetUp() override
    {
        m_dir = std::filesystem::temp_directory_path()
            / fmt::format("quillon-art-{}-{}", quillon::test::process_id(),
                          ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears anything left by an earlier run with the same name before recreating it.
        std::filesystem::remove_all(m_dir);
        std::filesystem::create_directories(m_dir);
        // canonical resolves symlinks and needs the folder to exist, so it runs after creation.
        m_dir = std::filesystem::canonical(m_dir);
    }
    void TearDown() override { quillon::test::remove_folder(m_dir); }

    std::filesystem::path m_dir;
};

} // namespace quillon::art_pack::test
