/*
 * Upper-cases achievement names for screens and runs the toast queue: push keeps only valid
 * indices, tick counts the front toast down from TICKS and moves on, and shown reports the front.
 * While the current mode is one the queue waits on, tick is frozen and shown is empty.
 */
#include "profile/achievements.h"

namespace quillon::profile {

std::string shown_name(Achievement const& achievement)
{
    std::string name(achievement.name);
    for (char& c : name)
        if (c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
    return name;
}

void ToastQueue::push(std::uint64_t index)
{
    if (index < ACHIEVEMENT_COUNT)
        m_waiting.push_back(index);
}

bool ToastQueue::waits_on(std::string_view mode_name)
{
    return mode_name == "Practice" || mode_name == "Profile" || mode_name == "Options";
}

void ToastQueue::tick(std::string_view mode_name)
{
    if (waits_on(mode_name))
        return;
    // The front leaves when its timer reaches 0; a push onto an idle queue starts the timer below.
    if (m_timer > 0 && --m_timer == 0 && !m_waiting.empty()) {
        m_waiting.pop_front();
        if (!m_waiting.empty())
            m_timer = TICKS;
    }
    if (m_timer == 0 && !m_waiting.empty())
        m_timer = TICKS;
}

std::optional<std::uint64_t> ToastQueue::shown(std::string_view mode_name) const
{
    if (waits_on(mode_name) || m_waiting.empty())
        return std::nullopt;
    return m_waiting.front();
}

} // namespace quillon::profile
