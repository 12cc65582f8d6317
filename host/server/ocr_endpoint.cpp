// Text recognition of scanned pages: the page posts a JPEG of one page and receives its words.
#include "ocr/bridge.h"
#include "server/handlers.h"

namespace ondrafel::handlers {

constexpr size_t kOcrLimit = 67'108'864;

void ocr(AppCtx&, const httplib::Request& req, httplib::Response& res, const http::Body& body) {
  if (req.method == "GET") {
    if (!ocr::ocrAvailable()) return http::sendError(res, 501, "unavailable");
    return http::sendNoContent(res);
  }
  if (req.method != "POST") return http::sendError(res, 405, "method");
  auto jpeg = http::readBody(body, kOcrLimit);
  if (!jpeg && jpeg.error().code == ErrCode::TooLarge) return http::sendTooLarge(res);
  if (!jpeg || jpeg.value().empty()) return http::sendError(res, 400, "bad body");
  std::string lang = http::queryParam(req, "lang") == "en" ? "en" : "fr";
  auto answer = ocr::nativeOCR(jpeg.value(), lang);
  if (!answer) return http::sendError(res, 500, answer.error().message);
  res.status = 200;
  res.set_content(std::move(answer.value()), "application/json");
}

}  // namespace ondrafel::handlers
