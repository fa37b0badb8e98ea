// Who the journal says made a change when nobody named the operator: the user the program runs as.
#pragma once

#include <string>

namespace talvex::records {

// The login name of the process's user ("root", "lab"); "unknown" when the system has none.
std::string systemUserName();

}  // namespace talvex::records
