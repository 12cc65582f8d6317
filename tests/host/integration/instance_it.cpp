// One host per port: the hand-off from a second launch, and a port held by someone else.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <thread>

#include "support/host_process.h"
#include "support/temp_dir.h"

using namespace testsupport;
using json = nlohmann::json;

TEST(Instance, ASecondLaunchHandsItsDocumentOverAndEnds) {
  TempDir tmp;
  writeFile(tmp / "docs" / "a.pdf", tinyPdf());
  // A fixed port, so the second launch can find the first host there.
  int port = freePort();
  HostLaunch first;
  first.dataDir = tmp / "data";
  first.args = {"--nobrowser", "--port=" + std::to_string(port)};
  HostProcess running = startHost(first);
  ASSERT_EQ(running.port, port);

  HostLaunch second = first;
  second.dataDir = tmp / "data2";
  // The relative name is resolved against `cwd`, tmp/docs, where a.pdf was written.
  second.args = {"--port=" + std::to_string(port), "a.pdf"};  // relative to its own folder
  second.cwd = tmp / "docs";
  // This launch hands off and exits without serving, so it never prints the console line that
  // startHost would otherwise wait 15 s for.
  second.expectConsoleLine = false;
  HostProcess handing = startHost(second);
  EXPECT_EQ(handing.waitExit(std::chrono::seconds(10)), 0);
  EXPECT_EQ(readFile(handing.outFile), "");  // it served nothing and printed nothing

  // The heartbeat answer lists the queued files: the handed-over a.pdf, with a token that
  // /api/file/ serves back byte for byte.
  json got = json::parse(running.client().Get("/api/hb?id=p")->body);
  ASSERT_EQ(got["files"].size(), 1u);
  EXPECT_EQ(got["files"][0]["name"], "a.pdf");
  auto bytes = running.client().Get("/api/file/" + got["files"][0]["token"].get<std::string>());
  EXPECT_EQ(bytes->body, tinyPdf());

  // Without arguments: nothing is queued, the second process still ends.
  second.args = {"--port=" + std::to_string(port)};
  HostProcess bare = startHost(second);
  EXPECT_EQ(bare.waitExit(std::chrono::seconds(10)), 0);
  // Zero entries also shows that the file from the earlier heartbeat is not listed a second time.
  EXPECT_EQ(json::parse(running.client().Get("/api/hb?id=p")->body)["files"].size(), 0u);
}

TEST(Instance, APortHeldBySomeoneElseMeansAnotherPort) {
  httplib::Server other;
  other.Get("/api/ping", [](const httplib::Request&, httplib::Response& res) {
    res.set_content("{\"app\":\"Something else\"}", "application/json");
  });
  // Binds a free loopback port. The server then answers on a thread, so its ping is up while the
  // host starts.
  int port = other.bind_to_any_port("127.0.0.1");
  std::thread t([&] { other.listen_after_bind(); });
  TempDir tmp;
  HostLaunch l;
  l.dataDir = tmp / "data";
  l.args = {"--nobrowser", "--port=" + std::to_string(port)};
  HostProcess h = startHost(l);
  // The ping names another app, so the host must choose a different port rather than hand off. Its
  // own ping then names it.
  EXPECT_NE(h.port, port);
  EXPECT_EQ(h.client().Get("/api/ping")->body, "{\"app\":\"Ondrafel\"}\n");
  // listen_after_bind blocks until stop, so stop must come before join.
  other.stop();
  t.join();
}
