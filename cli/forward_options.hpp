// The options `forward` and `poll --forward` share: the connection string checked before anything is
// sent or written, the gateway's name (the host name unless given), the batch size.
#pragma once

#include <optional>
#include <string>

#include "args.hpp"
#include "talvex/fleet/forwarder.hpp"

namespace talvex::cli {

// Fills options from args (URL from urlOption); false with error set (a usage error, exit 2).
bool forwardOptionsFrom(const Args& args, const std::string& urlOption, fleet::ForwarderOptions& options,
                        std::string& error);

}  // namespace talvex::cli
