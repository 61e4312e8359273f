#pragma once

// What the player hears of the background writer: a failed write is said once, naming the file and the reason,
// and again only when that file fails for another reason or after it was written once more.

#include "files/writer.h"

#include <filesystem>
#include <map>
#include <optional>
#include <string>

namespace quillon::desktop {

class WriteReports {
public:
    // The message to say for `outcome`, if it is news: "{failure}{file}: {reason}".
    std::optional<std::string> news(files::WriteOutcome const& outcome);

private:
    std::map<std::filesystem::path, std::string> m_failures;
};

} // namespace quillon::desktop
