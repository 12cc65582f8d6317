// How long the host lives when the page runs in an outside browser.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <thread>

#include "support/host_process.h"
#include "support/temp_dir.h"

using namespace testsupport;
using namespace std::chrono_literals;

namespace {

// A stand-in browser that writes its arguments, one per line, and ends.
std::filesystem::path fakeBrowser(const TempDir& tmp, const std::string& name) {
  // The returned folder is what goes on PATH, and the script carries the name of the browser the
  // host should look for.
  auto bin = tmp / "bin";
  auto path = bin / name;
  // Writes each argument on a line of its own, replacing browser-args.txt on every run.
  writeFile(path, "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > \"" + (tmp / "browser-args.txt").string() +
                      "\"\n");
  ::chmod(path.c_str(), 0755);
  return bin;
}

HostLaunch browserMode(const TempDir& tmp, const std::filesystem::path& bin) {
  HostLaunch l;
  l.dataDir = tmp / "data";
  l.args = {"--port=0"};
  // Only the fake's folder is on PATH, so it is the only program the host can find. Both display
  // variables are set but empty.
  l.env = {{"PATH", bin.string()}, {"DISPLAY", ""}, {"WAYLAND_DISPLAY", ""}};
  return l;
}

}  // namespace

TEST(Lifetime, BrowserModeStartsTheBrowserAndEndsSoonAfterTheLastHeartbeat) {
  TempDir tmp;
  auto bin = fakeBrowser(tmp, "google-chrome");
  HostProcess h = startHost(browserMode(tmp, bin));

  // The fake runs on its own; 300 ms gives it time to write its file before it is read.
  std::this_thread::sleep_for(300ms);
  std::string args = readFile(tmp / "browser-args.txt");
  std::string want = "--app=http://127.0.0.1:" + std::to_string(h.port) + "/\n--user-data-dir=" +
                     (tmp / "data" / "profile").string() +
                     "\n--no-first-run\n--no-default-browser-check\n--window-size=1380,900\n"
                     "--disable-features=Translate,msEdgeSidebar\n";
  // When the tests run as root, the expected list also ends with --no-sandbox.
  if (::geteuid() == 0) want += "--no-sandbox\n";
  EXPECT_EQ(args, want);

  // One heartbeat from page1, then silence, so the clock starts here.
  ASSERT_EQ(h.client().Get("/api/hb?id=page1")->status, 200);
  auto last = std::chrono::steady_clock::now();
  // Alive while silent for less than twelve seconds...
  EXPECT_EQ(h.waitExit(11s), std::nullopt);
  // ...and gone at the first sweep after that.
  auto code = h.waitExit(10s);
  EXPECT_EQ(code, 0);
  // At least twelve seconds must have passed between the heartbeat and the exit.
  EXPECT_GE(std::chrono::steady_clock::now() - last, 12s);
}

TEST(Lifetime, ByeEndsAPageAtOnce) {
  TempDir tmp;
  auto bin = fakeBrowser(tmp, "chromium");
  HostProcess h = startHost(browserMode(tmp, bin));
  h.client().Get("/api/hb?id=p");
  // The bye uses the same id as the heartbeat. 6 s is well below the twelve seconds of silence, so
  // only the bye can explain an exit this early.
  h.client().Post("/api/bye?id=p", "", "");
  EXPECT_EQ(h.waitExit(6s), 0);
}

TEST(Lifetime, APageThatNeverComesEndsTheHostAfterTheLimit) {
  TempDir tmp;
  auto bin = fakeBrowser(tmp, "chromium");
  HostLaunch l = browserMode(tmp, bin);
  // A 3000 ms limit: still alive at 2 s, and gone by 10 s in all.
  l.env["ONDRAFEL_NO_PAGE_LIMIT_MS"] = "3000";
  HostProcess h = startHost(l);
  EXPECT_EQ(h.waitExit(2s), std::nullopt);
  EXPECT_EQ(h.waitExit(8s), 0);
}

TEST(Lifetime, NoBrowserAtAllIsAFatalError) {
  TempDir tmp;
  std::filesystem::create_directories(tmp / "bin");
  // An empty folder on PATH finds no browser. The host must end with a non-zero status and print
  // the French message to its output file.
  HostProcess h = startHost(browserMode(tmp, tmp / "bin"));
  auto code = h.waitExit(5s);
  ASSERT_TRUE(code);
  EXPECT_NE(*code, 0);
  EXPECT_NE(readFile(h.outFile).find("Aucun navigateur compatible"), std::string::npos);
}

TEST(Lifetime, HeadlessNeverEndsByItself) {
  TempDir tmp;
  HostLaunch l;
  l.dataDir = tmp / "data";
  // The default args keep --nobrowser, so even a 1 ms limit must not end the host within 4.5 s.
  l.env["ONDRAFEL_NO_PAGE_LIMIT_MS"] = "1";
  HostProcess h = startHost(l);
  EXPECT_EQ(h.waitExit(4500ms), std::nullopt);
}
