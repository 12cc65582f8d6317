// One host per port: finding the running one and handing it our documents.
#pragma once

#include <string>
#include <vector>

namespace ondrafel {

// True when the host of this application answers /api/ping on the loopback port (1.5 s at most).
bool pingExisting(int port);
// Posts the paths to the running host's /api/open (3 s at most). The outcome is ignored: the second
// process ends either way.
void sendToExisting(int port, const std::vector<std::string>& paths);

}  // namespace ondrafel
