#include "forward_options.hpp"

#include <unistd.h>

#include <climits>

#include "talvex/fleet/pg_connection.hpp"
#include "talvex/language.hpp"
#include "talvex/version.hpp"

namespace talvex::cli {

namespace {

constexpr long kMaxBatch = 100000;

bool printableName(const std::string& name) {
    if (name.empty() || name.size() > 63) return false;
    for (unsigned char c : name)
        if (c < 0x20 || c == 0x7f) return false;
    return true;
}

}  // namespace

bool forwardOptionsFrom(const Args& args, const std::string& urlOption, fleet::ForwarderOptions& options,
                        std::string& error) {
    options.conninfo = args.value(urlOption).value_or("");
    if (const std::string why = fleet::checkConnectionString(options.conninfo); !why.empty()) {
        error = "--" + urlOption + ": " + why;
        return false;
    }
    if (const auto name = args.value("gateway")) {
        options.gateway = *name;
    } else {
        char host[HOST_NAME_MAX + 1] = {};
        if (::gethostname(host, sizeof host - 1) != 0 || !*host) {
            error = GetText("IDS_Fleet_NoHostName");
            return false;
        }
        options.gateway = host;
    }
    if (!printableName(options.gateway)) {
        error = GetText("IDS_Fleet_BadGateway");
        return false;
    }
    if (args.has("batch")) {
        const auto n = args.number("batch", error);
        if (!n || *n < 1 || *n > kMaxBatch) {
            if (n) error = GetText("IDS_Fleet_BadBatch");
            return false;
        }
        options.batch = static_cast<std::size_t>(*n);
    }
    options.version = std::string(version());
    return true;
}

}  // namespace talvex::cli
