// A session row's time stamp written back from the records reader's seconds, for the tests and
// the fuzzer that make session files of their own.
#pragma once

#include "records.hpp"

#include <cstdio>
#include <string>

namespace romika::tools {

// "YYYY-MM-DDTHH:MM:SS", as the session log writes it.
inline std::string stamp_text(LocalSeconds t) {
    const CivilTime c = civil_time(t);
    char text[32];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", c.year, c.month, c.day,
                  c.hour, c.minute, c.second);
    return text;
}

} // namespace romika::tools
