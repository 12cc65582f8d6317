// The user's own fonts. Not available yet on this system.
#include "server/handlers.h"

namespace ondrafel::handlers {

void fontsDir(AppCtx&, const httplib::Request&, httplib::Response& res, const http::Body&) {
  http::sendError(res, 501, "unavailable");
}

void fonts(AppCtx&, const httplib::Request&, httplib::Response& res, const http::Body&) {
  http::sendError(res, 501, "unavailable");
}

void fontFile(AppCtx&, const httplib::Request&, httplib::Response& res, const http::Body&) {
  http::sendError(res, 501, "unavailable");
}

}  // namespace ondrafel::handlers
