// The window's title and colours, and the font-kit library.
#include <algorithm>
#include <cctype>

#include "server/assets.h"
#include "server/handlers.h"
#include "window/window.h"

namespace ondrafel::handlers {

constexpr size_t kTitleLimit = 2048;

static bool isHexColour(const std::string& s) {
  return s.size() == 6 && std::all_of(s.begin(), s.end(), [](unsigned char c) { return std::isxdigit(c); });
}

void theme(AppCtx&, const httplib::Request& req, httplib::Response& res, const http::Body&) {
  bool dark = http::queryParam(req, "mode") == "dark";
  std::string bg = http::queryParam(req, "bg"), fg = http::queryParam(req, "fg");
  window::setTitleBar(dark, isHexColour(bg) ? bg : "", isHexColour(fg) ? fg : "");
  http::sendNoContent(res);
}

static std::string trimmed(std::string s) {
  auto space = [](unsigned char c) { return std::isspace(c) != 0; };
  s.erase(s.begin(), std::find_if_not(s.begin(), s.end(), space));
  s.erase(std::find_if_not(s.rbegin(), s.rend(), space).base(), s.end());
  return s;
}

void title(AppCtx&, const httplib::Request&, httplib::Response& res, const http::Body& body) {
  // A longer title is cut at the limit: it only names a window.
  std::string text;
  if (body.reader) {
    (*body.reader)([&](const char* data, size_t n) {
      text.append(data, std::min(n, kTitleLimit - text.size()));
      return text.size() < kTitleLimit;
    });
  } else {
    text = body.req.body.substr(0, kTitleLimit);
  }
  text = trimmed(text);
  window::setWindowTitle(text.empty() ? "Ondrafel" : text);
  http::sendNoContent(res);
  // Whatever was not read cannot stay on the connection.
  if (text.size() >= kTitleLimit) res.set_header("Connection", "close");
}

void fontkit(AppCtx&, const httplib::Request&, httplib::Response& res, const http::Body&) {
  // Shipped inside the executable: nothing is downloaded, and it works offline.
  auto bytes = assets::find("lib/fontkit.js");
  if (!bytes) return http::sendError(res, 503, "fontkit unavailable (internet needed once)");
  assets::serveBytes(res, "fontkit.js", *bytes);
}

}  // namespace ondrafel::handlers
