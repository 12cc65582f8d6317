// The routing table and the guard in front of it. Pure: no state, no I/O.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "server/http.h"
#include "server/state.h"

namespace ondrafel {

using Handler = void (*)(AppCtx& ctx, const httplib::Request& req, httplib::Response& res,
                         const http::Body& body);

struct Route {
  std::string_view pattern;  // ends with '/' to match everything below it
  Handler handler;
};

// The route whose pattern matches the path, the longest one when several do; null when none does.
const Route* matchRoute(std::span<const Route> table, std::string_view path);

// The host part of a Host header: "127.0.0.1:47831" → "127.0.0.1", "[::1]:80" → "::1". When the value
// cannot be split into host and port, the whole value.
std::string hostOnly(std::string_view hostHeader);

// True when the request may reach the router: it names this machine by "127.0.0.1" or "localhost",
// and a call under /api/ other than GET carries the X-Ondrafel header (a page of another site cannot
// send it without the browser asking first).
bool guardAllows(std::string_view hostHeader, std::string_view path, std::string_view method,
                 bool hasOndrafelHeader);

}  // namespace ondrafel
