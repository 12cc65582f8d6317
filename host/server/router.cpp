/*
 * Picks the handler for a request path, and decides from the Host header, path, method and header
 * flag alone whether a request may be handled at all.
 */
#include "server/router.h"

namespace ondrafel {

const Route* matchRoute(std::span<const Route> table, std::string_view path) {
  const Route* best = nullptr;
  for (const auto& r : table) {
    // Prefix patterns end in '/', and the others need an exact match. For example,
    // "/api/fonts/a.ttf" matches "/api/fonts/" and "/", and the longer one wins. On equal length,
    // the earlier route is kept.
    bool match = r.pattern.ends_with('/') ? path.starts_with(r.pattern) : path == r.pattern;
    if (match && (!best || r.pattern.size() > best->pattern.size())) best = &r;
  }
  return best;
}

std::string hostOnly(std::string_view h) {
  // "[::1]:80" gives "::1". "[::1]" without a port comes back whole, so it fails guardAllows.
  if (h.starts_with('[')) {
    size_t close = h.find(']');
    if (close != std::string_view::npos && close + 1 < h.size() && h[close + 1] == ':' &&
        h.find(':', close + 2) == std::string_view::npos) {
      return std::string(h.substr(1, close - 1));
    }
    return std::string(h);
  }
  size_t colon = h.find(':');
  // No port, or several colons (an unbracketed IPv6 address): not splittable.
  if (colon == std::string_view::npos || h.find(':', colon + 1) != std::string_view::npos) {
    return std::string(h);
  }
  return std::string(h.substr(0, colon));
}

bool guardAllows(std::string_view hostHeader, std::string_view path, std::string_view method,
                 bool hasOndrafelHeader) {
  std::string host = hostOnly(hostHeader);
  if (host != "127.0.0.1" && host != "localhost") return false;
  if (path.starts_with("/api/") && method != "GET" && !hasOndrafelHeader) return false;
  return true;
}

}  // namespace ondrafel
