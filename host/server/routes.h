// The HTTP server: the routing table, the guard, and the server's settings.
#pragma once

#include <httplib.h>

#include <span>

#include "server/router.h"

namespace ondrafel {

// The routing table, in registration order.
std::span<const Route> routeTable();
// The server's own settings; made before it binds its port.
void configureServer(httplib::Server& svr);
// Sends every request through the guard, then to its route. Exceptions thrown by a handler or a
// library become a 500 answer; they never reach the server.
void installRoutes(httplib::Server& svr, AppCtx& ctx);

}  // namespace ondrafel
