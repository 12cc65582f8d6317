// E-mail hand-off: the page posts the finished PDF, the user's mail program opens a new message.
#include "mail/attachment.h"
#include "mail/send.h"
#include "server/handlers.h"

namespace ondrafel::handlers {

constexpr size_t kEmailLimit = 134'217'728;

void email(AppCtx& ctx, const httplib::Request& req, httplib::Response& res, const http::Body& body) {
  if (req.method != "POST") return http::sendError(res, 405, "method");
  std::string name = mail::attachName(http::queryParam(req, "name"));
  // A PDF cut at the limit must never be attached.
  auto pdf = http::readBody(body, kEmailLimit);
  if (!pdf && pdf.error().code == ErrCode::TooLarge) return http::sendTooLarge(res);
  if (!pdf || pdf.value().empty()) return http::sendError(res, 400, "bad body");
  auto sent = mail::sendEmail(ctx.dirs.cacheDir, name, pdf.value());
  if (!sent) return http::sendError(res, 500, sent.error().message);
  http::sendNoContent(res);
}

}  // namespace ondrafel::handlers
