// A session row's time stamp written back from the records reader's seconds, for the tests and
// the fuzzer that make session files of their own.
#pragma once

#include "records.hpp"

#include <string>

namespace romika::tools {

// "YYYY-MM-DDTHH:MM:SS", as the session log writes it.
inline std::string stamp_text(LocalSeconds t) {
    return local_stamp_text(t);
}

} // namespace romika::tools
