#include "server/http.h"

#include <charconv>

namespace ondrafel::http {

Result<std::string> readBody(const Body& body, size_t limit) {
  if (!body.reader) {
    if (body.req.body.size() > limit) return err(ErrCode::TooLarge, "too large");
    return body.req.body;
  }
  std::string out;
  // Reserve once from the announced length, so a large body is never copied while it grows.
  std::string len = body.req.get_header_value("Content-Length");
  size_t announced = 0;
  if (std::from_chars(len.data(), len.data() + len.size(), announced).ec == std::errc{}) {
    if (announced > limit) return err(ErrCode::TooLarge, "too large");
    out.reserve(announced);
  }
  bool tooLarge = false;
  bool ok = (*body.reader)([&](const char* data, size_t n) {
    if (out.size() + n > limit) {
      tooLarge = true;
      return false;
    }
    out.append(data, n);
    return true;
  });
  if (tooLarge) return err(ErrCode::TooLarge, "too large");
  if (!ok) return err(ErrCode::Io, "read failed");
  return out;
}

void sendError(httplib::Response& res, int status, std::string_view text) {
  res.status = status;
  res.set_header("X-Content-Type-Options", "nosniff");
  res.set_content(std::string(text) + "\n", "text/plain; charset=utf-8");
}

void sendTooLarge(httplib::Response& res) {
  sendError(res, 413, "too large");
  // The rest of the body was never read: the connection cannot carry another request.
  res.set_header("Connection", "close");
}

std::string jsonText(const ojson& value) {
  // File names on Linux may hold bytes that are not UTF-8; they are shown with U+FFFD.
  std::string raw = value.dump(-1, ' ', false, ojson::error_handler_t::replace);
  std::string out;
  out.reserve(raw.size() + 1);
  // These characters can only occur inside strings in JSON text, so escaping them here is exact.
  for (char c : raw) {
    switch (c) {
      case '<': out += "\\u003c"; break;
      case '>': out += "\\u003e"; break;
      case '&': out += "\\u0026"; break;
      default: out += c;
    }
  }
  out += '\n';
  return out;
}

void sendJson(httplib::Response& res, const ojson& value) {
  res.status = 200;
  res.set_content(jsonText(value), "application/json");
}

void sendNoContent(httplib::Response& res) { res.status = 204; }

void sendEmptyOk(httplib::Response& res) {
  res.status = 200;
  res.set_content("", "text/plain; charset=utf-8");
}

std::string queryParam(const httplib::Request& req, const char* name) {
  return req.has_param(name) ? req.get_param_value(name) : std::string();
}

}  // namespace ondrafel::http
