/*
 * Checks request routing and the request guard: which pattern a path lands on, how the host is
 * taken from a Host value, and which requests the guard lets through.
 */
#include "server/router.h"

#include <gtest/gtest.h>

#include "server/routes.h"

using namespace ondrafel;

static std::string routeOf(std::string_view path) {
  // An unmatched path gives null, shown here as an empty string.
  const Route* r = matchRoute(routeTable(), path);
  return r ? std::string(r->pattern) : "";
}

TEST(Router, LongestPatternWinsAndSlashMeansBelow) {
  EXPECT_EQ(routeOf("/api/fonts"), "/api/fonts");
  // A pattern ending in a slash covers the paths below it; other patterns must match exactly, and
  // anything left over falls to /.
  EXPECT_EQ(routeOf("/api/fonts/Roboto.ttf"), "/api/fonts/");
  EXPECT_EQ(routeOf("/api/fontsdir"), "/api/fontsdir");
  EXPECT_EQ(routeOf("/api/file/abc"), "/api/file/");
  EXPECT_EQ(routeOf("/api/file"), "/");  // exact patterns match exactly
  EXPECT_EQ(routeOf("/api/nothing"), "/");
  EXPECT_EQ(routeOf("/lib/fontkit.js"), "/lib/fontkit.js");
  EXPECT_EQ(routeOf("/lib/pdf.min.mjs"), "/");
}

TEST(Guard, HostPart) {
  EXPECT_EQ(hostOnly("127.0.0.1:47831"), "127.0.0.1");
  EXPECT_EQ(hostOnly("localhost"), "localhost");
  // Brackets around an IPv6 address are removed along with the port.
  EXPECT_EQ(hostOnly("[::1]:47831"), "::1");
  EXPECT_EQ(hostOnly("::1"), "::1");
  EXPECT_EQ(hostOnly("evil.example:80"), "evil.example");
}

TEST(Guard, Decisions) {
  struct Case {
    const char* host;
    const char* path;
    const char* method;
    bool header;
    bool allowed;
  } cases[] = {
      {"127.0.0.1:1", "/", "GET", false, true},
      {"localhost:1", "/api/hb", "GET", false, true},
      {"localhost", "/index.html", "POST", false, true},   // assets take any method
      {"LOCALHOST:1", "/", "GET", false, false},           // exact, case-sensitive
      {"[::1]:1", "/", "GET", false, false},
      {"evil.example:1", "/", "GET", true, false},
      {"", "/", "GET", false, false},
      {"127.0.0.1:1", "/api/stash", "POST", false, false},
      {"127.0.0.1:1", "/api/stash", "POST", true, true},
      {"127.0.0.1:1", "/api/fonts/a.ttf", "DELETE", false, false},
      {"127.0.0.1:1", "/lib/fontkit.js", "POST", false, true},
  };
  for (const auto& c : cases)
    EXPECT_EQ(guardAllows(c.host, c.path, c.method, c.header), c.allowed)
        << c.host << " " << c.method << " " << c.path;
}
