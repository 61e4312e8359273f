/*
 * Turns write outcomes into messages worth saying: each path's last failure text is remembered, a
 * success forgets it, and only a new or changed failure returns a message.
 */
#include "desktop/write_reports.h"

#include <fmt/format.h>

#include "platform/text.h"

namespace quillon::desktop {

std::optional<std::string> WriteReports::news(files::WriteOutcome const& outcome)
{
    if (outcome.error.empty()) {
        m_failures.erase(outcome.path);
        return std::nullopt;
    }
    auto [said, added] = m_failures.try_emplace(outcome.path, outcome.error);
    if (!added && said->second == outcome.error)
        return std::nullopt;
    said->second = outcome.error;
    return fmt::format("{}{}: {}", outcome.failure, platform::utf8(outcome.path), outcome.error);
}

} // namespace quillon::desktop
