// Opening a link of a document outside, in the user's browser or mail program.
#include "mail/links.h"
#include "platform/platform.h"
#include "server/handlers.h"

namespace ondrafel::handlers {

constexpr size_t kLinkLimit = 8192;

void openUrl(AppCtx&, const httplib::Request& req, httplib::Response& res, const http::Body& body) {
  if (req.method != "POST") return http::sendError(res, 405, "method");
  // An address cut at the limit would be another address: refused whole.
  auto text = http::readBody(body, kLinkLimit);
  if (!text && text.error().code == ErrCode::TooLarge) return http::sendTooLarge(res);
  auto link = mail::checkedLink(text ? text.value() : std::string());
  if (!link) return http::sendError(res, 400, "unsupported link");
  auto opened = platform::openURLExternal(*link);
  if (!opened) return http::sendError(res, 500, opened.error().message);
  http::sendNoContent(res);
}

}  // namespace ondrafel::handlers
