// The guard and the page assets, through the real binary.
#include <gtest/gtest.h>

#include "support/host_process.h"
#include "support/temp_dir.h"

using namespace testsupport;

namespace {
// Starts the host with a data folder in a fresh temporary directory and no documents.
struct Host {
  TempDir tmp;
  HostProcess proc;
  Host() {
    HostLaunch l;
    l.dataDir = tmp / "data";
    proc = startHost(l);
  }
};
}  // namespace

TEST(Guard, OnlyThisMachineByNameOrAddress) {
  Host h;
  // Foreign names, a foreign name with a port, the IPv6 loopback, an upper-case "localhost" and
  // another loopback address are refused on pages and API calls alike; the lower-case "localhost"
  // below passes with or without a port.
  for (const char* host : {"evil.example", "evil.example:80", "[::1]:1234", "LOCALHOST", "127.0.0.2"}) {
    for (const char* path : {"/", "/index.html", "/api/ping", "/api/hb?id=x"}) {
      auto r = rawGet(h.proc.port, path, {{"Host", host}});
      ASSERT_TRUE(r);
      EXPECT_EQ(r->status, 403) << host << path;
      EXPECT_EQ(r->body, "forbidden\n");
    }
  }
  EXPECT_EQ(rawGet(h.proc.port, "/api/ping", {{"Host", "localhost"}})->status, 200);
  EXPECT_EQ(rawGet(h.proc.port, "/api/ping", {{"Host", "localhost:1"}})->status, 200);
}

TEST(Guard, ChangesUnderApiNeedThePageHeader) {
  Host h;
  httplib::Client bare("127.0.0.1", h.proc.port);
  // The bare client sends no X-Ondrafel header, so every changing call under /api gets 403, even
  // an unknown path that would otherwise give 404.
  for (const char* path : {"/api/open", "/api/savepath?token=x", "/api/title", "/api/nothing"}) {
    auto r = bare.Post(path, "null", "text/plain");
    EXPECT_EQ(r->status, 403) << path;
  }
  EXPECT_EQ(bare.Delete("/api/fonts/a.ttf")->status, 403);
  // Reading calls need no header, and neither do the assets.
  EXPECT_EQ(bare.Get("/api/ping")->status, 200);
  // A POST to an asset is not a change under /api, so the page is served without the header.
  EXPECT_EQ(bare.Post("/index.html", "x", "text/plain")->status, 200);
}

TEST(Assets, ServedWithTheirTypesAndNoCache) {
  Host h;
  auto cli = h.proc.client();
  struct Case {
    const char* path;
    int status;
    const char* type;
  } cases[] = {
      {"/", 200, "text/html; charset=utf-8"},
      {"/index.html", 200, "text/html; charset=utf-8"},
      {"/lib/pdf.worker.min.mjs", 200, "text/javascript; charset=utf-8"},
      {"/lib/pdf-lib.min.js", 200, "text/javascript; charset=utf-8"},
      {"/lib/pdfjs/wasm/openjpeg.wasm", 200, "application/wasm"},
      {"/lib/pdfjs/cmaps/Adobe-Japan1-UCS2.bcmap", 200, "application/octet-stream"},
      {"/lib/pdfjs/standard_fonts/FoxitSerif.pfb", 200, "application/octet-stream"},
      {"/lib/", 404, "text/plain; charset=utf-8"},
      {"/missing.js", 404, "text/plain; charset=utf-8"},
      {"/api/nothing", 404, "text/plain; charset=utf-8"},
      {"/lib/../index.html", 404, "text/plain; charset=utf-8"},
  };
  // Every served asset must carry no-cache, and every failure the plain-text 404 body.
  for (const auto& c : cases) {
    auto r = cli.Get(c.path);
    ASSERT_TRUE(r) << c.path;
    EXPECT_EQ(r->status, c.status) << c.path;
    EXPECT_EQ(r->get_header_value("Content-Type"), c.type) << c.path;
    if (c.status == 200) EXPECT_EQ(r->get_header_value("Cache-Control"), "no-cache") << c.path;
    if (c.status == 404) EXPECT_EQ(r->body, "404 page not found\n") << c.path;
  }
}
