// E-mail hand-off. Not available yet on this system.
#include "server/handlers.h"

namespace ondrafel::handlers {

void email(AppCtx&, const httplib::Request&, httplib::Response& res, const http::Body&) {
  http::sendError(res, 501, "unavailable");
}

}  // namespace ondrafel::handlers
