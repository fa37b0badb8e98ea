#include "talvex/records/operator_name.hpp"

#include <cstdlib>

#ifndef _WIN32
#include <pwd.h>
#include <unistd.h>
#endif

namespace talvex::records {

std::string systemUserName() {
#ifndef _WIN32
    // The password database first: $USER is whatever the environment says, and a service started
    // by systemd may have none.
    if (const passwd* pw = getpwuid(geteuid()); pw && pw->pw_name && *pw->pw_name) return pw->pw_name;
    const char* user = std::getenv("USER");
#else
    const char* user = std::getenv("USERNAME");
#endif
    return user && *user ? user : "unknown";
}

}  // namespace talvex::records
