#pragma once

#include <cstdlib>
#include <ctime>
#include <optional>
#include <string>

namespace wendle_test {

/// Sets the process's time zone (TZ) for a test and restores it afterwards.
class PinnedZone {
public:
    explicit PinnedZone(char const* zone)
    {
        if (char const* old = std::getenv("TZ"))
            m_old = old;
        setenv("TZ", zone, 1);
        tzset();
    }
    ~PinnedZone()
    {
        if (m_old)
            setenv("TZ", m_old->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }
    PinnedZone(PinnedZone const&) = delete;
    PinnedZone& operator=(PinnedZone const&) = delete;

private:
    std::optional<std::string> m_old;
};

} // namespace wendle_test
