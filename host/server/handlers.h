// Every endpoint's handler. Each one parses the request, calls the app and writes the answer.
#pragma once

#include "server/router.h"

namespace ondrafel::handlers {

#define ONDRAFEL_HANDLER(name) \
  void name(AppCtx& ctx, const httplib::Request& req, httplib::Response& res, const http::Body& body)

// Documents (documents.cpp)
ONDRAFEL_HANDLER(ping);
ONDRAFEL_HANDLER(heartbeat);
ONDRAFEL_HANDLER(bye);
ONDRAFEL_HANDLER(file);
ONDRAFEL_HANDLER(recent);
ONDRAFEL_HANDLER(pickOpen);
ONDRAFEL_HANDLER(savePath);
ONDRAFEL_HANDLER(stash);
ONDRAFEL_HANDLER(open);
ONDRAFEL_HANDLER(asset);

// Window and libraries (services.cpp)
ONDRAFEL_HANDLER(fontkit);
ONDRAFEL_HANDLER(theme);
ONDRAFEL_HANDLER(title);

// E-mail (mail_endpoint.cpp), OCR (ocr_endpoint.cpp), links (link_endpoint.cpp), user fonts
// (fonts_endpoint.cpp)
ONDRAFEL_HANDLER(email);
ONDRAFEL_HANDLER(ocr);
ONDRAFEL_HANDLER(openUrl);
ONDRAFEL_HANDLER(fontsDir);
ONDRAFEL_HANDLER(fonts);
ONDRAFEL_HANDLER(fontFile);

#undef ONDRAFEL_HANDLER

}  // namespace ondrafel::handlers
