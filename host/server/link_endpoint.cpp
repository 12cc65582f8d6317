// Opening a link outside. Not available yet on this system.
#include "server/handlers.h"

namespace ondrafel::handlers {

void openUrl(AppCtx&, const httplib::Request&, httplib::Response& res, const http::Body&) {
  http::sendError(res, 501, "unavailable");
}

}  // namespace ondrafel::handlers
