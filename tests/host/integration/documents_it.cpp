// The document endpoints, through the real binary over HTTP.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "support/host_process.h"
#include "support/temp_dir.h"

using namespace testsupport;
using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

// Launches the host with its own data folder inside a fresh temporary directory; extraArgs go on
// the command line, and fileSizeLimit, when non-zero, is passed with the launch.
struct Host {
  TempDir tmp;
  HostProcess proc;
  explicit Host(std::vector<std::string> extraArgs = {}, long fileSizeLimit = 0) {
    HostLaunch l;
    l.dataDir = tmp / "data";
    l.fileSizeLimit = fileSizeLimit;
    l.args.insert(l.args.end(), extraArgs.begin(), extraArgs.end());
    proc = startHostIn(l);
  }
  static HostProcess startHostIn(const HostLaunch& l) { return startHost(l); }
  // Calls the heartbeat endpoint under the given page id and returns the parsed body, after
  // checking no-store caching and that the first "token" key comes before the first "name" key.
  json hb(const std::string& id = "page") {
    auto r = proc.client().Get("/api/hb?id=" + id);
    EXPECT_TRUE(r);
    EXPECT_EQ(r->status, 200);
    EXPECT_EQ(r->get_header_value("Cache-Control"), "no-store");
    // Members in their order: token, then name.
    if (r->body.find("\"token\"") != std::string::npos)
      EXPECT_LT(r->body.find("\"token\""), r->body.find("\"name\""));
    return json::parse(r->body);
  }
};

// Sends only the headers of a POST announcing a body, and returns the status line's code.
int postAnnouncing(int port, const std::string& target, size_t length) {
  // A raw socket lets the test announce a Content-Length far larger than what it sends, which a
  // full HTTP client would try to send in full.
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in a{};
  a.sin_family = AF_INET;
  a.sin_port = htons(static_cast<uint16_t>(port));
  a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0) return -1;
  // The X-Ondrafel header gets past the page-header guard, so the size limit decides the reply;
  // only eight body bytes follow the headers.
  std::string req = "POST " + target + " HTTP/1.1\r\nHost: 127.0.0.1\r\nX-Ondrafel: 1\r\nContent-Length: " +
                    std::to_string(length) + "\r\n\r\n%PDF-1.4";
  ::send(fd, req.data(), req.size(), MSG_NOSIGNAL);
  char buf[256] = {};
  // The reply is read without sending the announced body, so any status here came from the headers
  // alone.
  ssize_t n = ::recv(fd, buf, sizeof buf - 1, 0);
  ::close(fd);
  // The code starts at offset 9 of "HTTP/1.1 413 ..."; fewer than 12 bytes cannot hold it, so -1
  // reports no usable reply.
  if (n < 12) return -1;
  return std::atoi(buf + 9);
}

}  // namespace

// Of the six arguments, only the two regular .pdf files are queued, in argument order; "B.PDF"
// counts because extensionOf lower-cases it. The text file, the folder named .pdf, the missing
// file and the flag produce nothing, and the first heartbeat empties the queue.
TEST(Documents, CommandLineDocumentsArriveTogetherAtTheFirstHeartbeatOnly) {
  TempDir docs;
  writeFile(docs / "a.pdf", tinyPdf());
  writeFile(docs / "B.PDF", tinyPdf());
  writeFile(docs / "notes.txt", "x");
  fs::create_directories(docs / "folder.pdf");
  Host h({(docs / "a.pdf").string(), (docs / "B.PDF").string(), (docs / "notes.txt").string(),
          (docs / "folder.pdf").string(), (docs / "missing.pdf").string(), "-flag"});
  json first = h.hb();
  ASSERT_EQ(first["files"].size(), 2u);
  EXPECT_EQ(first["files"][0]["name"], "a.pdf");
  EXPECT_EQ(first["files"][1]["name"], "B.PDF");
  EXPECT_EQ(h.hb()["files"], json::array());
}

TEST(Documents, FileByToken) {
  TempDir docs;
  writeFile(docs / "a.pdf", tinyPdf());
  Host h({(docs / "a.pdf").string()});
  // The token has the 24-character form that makeToken produces.
  std::string token = h.hb()["files"][0]["token"];
  EXPECT_EQ(token.size(), 24u);

  auto r = h.proc.client().Get("/api/file/" + token);
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 200);
  EXPECT_EQ(r->body, tinyPdf());
  EXPECT_EQ(r->get_header_value("Content-Type"), "application/pdf");
  EXPECT_EQ(r->get_header_value("Cache-Control"), "no-store");

  auto unknown = h.proc.client().Get("/api/file/000000000000000000000000");
  EXPECT_EQ(unknown->status, 404);
  EXPECT_EQ(unknown->body, "404 page not found\n");
  EXPECT_EQ(unknown->get_header_value("X-Content-Type-Options"), "nosniff");
  EXPECT_EQ(unknown->get_header_value("Content-Type"), "text/plain; charset=utf-8");

  // Once the file behind a known token is removed, reading it by that token gives 404.
  fs::remove(docs / "a.pdf");
  EXPECT_EQ(h.proc.client().Get("/api/file/" + token)->status, 404);
}

TEST(Documents, SavePathRefusesWithoutTouchingTheFile) {
  TempDir docs;
  writeFile(docs / "a.pdf", tinyPdf());
  Host h({(docs / "a.pdf").string()});
  std::string token = h.hb()["files"][0]["token"];
  auto cli = h.proc.client();

  // GET, an unknown token, an empty body and an oversized announcement are each refused before the
  // final read shows the file unchanged.
  auto get = cli.Get("/api/savepath?token=" + token);
  EXPECT_EQ(get->status, 405);
  EXPECT_EQ(get->body, "method\n");
  auto unknown = cli.Post("/api/savepath?token=ffffffffffffffffffffffff", "x", "application/pdf");
  EXPECT_EQ(unknown->status, 404);
  EXPECT_EQ(unknown->body, "jeton inconnu\n");
  auto empty = cli.Post("/api/savepath?token=" + token, "", "application/pdf");
  EXPECT_EQ(empty->status, 400);
  EXPECT_EQ(empty->body, "bad body\n");
  // Longer than the 256 MiB limit: refused before a byte is written.
  EXPECT_EQ(postAnnouncing(h.proc.port, "/api/savepath?token=" + token, 268'435'457), 413);
  EXPECT_EQ(readFile(docs / "a.pdf"), tinyPdf());
  // The connection that was refused did not poison the next request.
  EXPECT_EQ(cli.Get("/api/ping")->status, 200);
}

TEST(Documents, SavePathReplacesTheFileAndKeepsItsPermissions) {
  TempDir docs;
  writeFile(docs / "a.pdf", tinyPdf());
  ::chmod((docs / "a.pdf").c_str(), 0640);
  Host h({(docs / "a.pdf").string()});
  std::string token = h.hb()["files"][0]["token"];
  std::string edited = tinyPdf() + "% edited\n";
  auto r = h.proc.client().Post("/api/savepath?token=" + token, edited, "application/pdf");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 204);
  EXPECT_EQ(readFile(docs / "a.pdf"), edited);
  struct stat st {};
  ::stat((docs / "a.pdf").c_str(), &st);
  EXPECT_EQ(st.st_mode & 0777, 0640u);
  // No temporary file is left beside it.
  EXPECT_EQ(std::distance(fs::directory_iterator(docs.path), fs::directory_iterator()), 1);
}

TEST(Documents, AFailedWriteLeavesTheOriginalWhole) {
  TempDir docs;
  std::string original = tinyPdf() + std::string(1000, '%');
  writeFile(docs / "a.pdf", original);
  // A file-size limit of 64 KiB on the host stands in for a full disk.
  Host h({(docs / "a.pdf").string()}, 65536);
  std::string token = h.hb()["files"][0]["token"];
  // 200 000 bytes exceed the 65 536-byte limit given at launch, so the write fails partway and the
  // host must answer 500.
  auto r = h.proc.client().Post("/api/savepath?token=" + token, std::string(200'000, 'x'), "application/pdf");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 500);
  EXPECT_NE(r->body.find("large"), std::string::npos) << r->body;
  EXPECT_EQ(readFile(docs / "a.pdf"), original);
  // Exactly one entry in the folder means the failed attempt left no temporary file beside the
  // original.
  EXPECT_EQ(std::distance(fs::directory_iterator(docs.path), fs::directory_iterator()), 1);
}

TEST(Documents, StashStoresACopyUnderItsLastNameAndTheRecentListOffersIt) {
  Host h;
  auto cli = h.proc.client();
  // The name is a Windows path with backslashes and markup characters; only its last element,
  // "f<1>.pdf", is expected under data/dropped.
  auto r = cli.Post("/api/stash?name=" + percentEncode("C:\\Users\\Zoé\\Factures\\f<1>.pdf"),
                    tinyPdf(), "application/pdf");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 204);
  fs::path stored = h.tmp / "data" / "dropped" / "f<1>.pdf";
  EXPECT_EQ(readFile(stored), tinyPdf());

  auto recent = cli.Get("/api/recent");
  EXPECT_EQ(recent->get_header_value("Cache-Control"), "no-store");
  EXPECT_NE(recent->body.find("\\u003c"), std::string::npos);  // markup characters escaped
  json list = json::parse(recent->body);
  ASSERT_EQ(list.size(), 1u);
  EXPECT_EQ(list[0]["name"], "f<1>.pdf");
  // copy is true because the stored file lies directly in the dropped-copies folder.
  EXPECT_EQ(list[0]["copy"], true);
  auto bytes = cli.Get("/api/file/" + list[0]["token"].get<std::string>());
  EXPECT_EQ(bytes->body, tinyPdf());

  EXPECT_EQ(cli.Get("/api/stash?name=x.pdf")->status, 405);
  // An empty name, ".", ".." and an encoded "/" each reduce to a name that stashName refuses.
  for (const char* bad : {"", ".", "..", "%2F"}) {
    auto b = cli.Post(std::string("/api/stash?name=") + bad, "x", "application/pdf");
    EXPECT_EQ(b->status, 400) << bad;
    EXPECT_EQ(b->body, "bad name\n");
  }
  httplib::Client noHeader("127.0.0.1", h.proc.port);
  // A client without the X-Ondrafel header gets 403 before any name check.
  EXPECT_EQ(noHeader.Post("/api/stash?name=x.pdf", "x", "application/pdf")->status, 403);
  // 536 870 913 is one byte over 512 MiB; the refused upload must leave no file behind.
  EXPECT_EQ(postAnnouncing(h.proc.port, "/api/stash?name=big.pdf", 536'870'913), 413);
  EXPECT_FALSE(fs::exists(h.tmp / "data" / "dropped" / "big.pdf"));
}

TEST(Documents, RecentListsMissingFilesWithoutAToken) {
  TempDir docs;
  writeFile(docs / "kept.pdf", tinyPdf());
  writeFile(docs / "gone.pdf", tinyPdf());
  // gone.pdf is handed over first and kept.pdf second, so kept.pdf ends up at the top of the
  // recent list.
  Host h({(docs / "gone.pdf").string(), (docs / "kept.pdf").string()});
  fs::remove(docs / "gone.pdf");
  json list = json::parse(h.proc.client().Get("/api/recent")->body);
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0]["name"], "kept.pdf");
  EXPECT_TRUE(list[0].contains("token"));
  EXPECT_FALSE(list[0].contains("copy"));
  EXPECT_EQ(list[1]["name"], "gone.pdf");
  // A file that no longer exists is still listed by name but gets no token.
  EXPECT_FALSE(list[1].contains("token"));
}

TEST(Documents, OpenHandsOverArraysOfPathsAndIgnoresAnythingElse) {
  TempDir docs;
  writeFile(docs / "a.pdf", tinyPdf());
  Host h;
  auto cli = h.proc.client();
  // Bodies that are not a JSON array of strings, including an array of numbers and an empty body,
  // are ignored with an empty 200.
  for (const char* body : {"null", "{not json", "{\"a\":1}", "[1,2]", ""}) {
    auto r = cli.Post("/api/open", body, "");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 200) << body;
    EXPECT_EQ(r->body, "") << body;
  }
  EXPECT_EQ(h.hb()["files"].size(), 0u);
  json paths = json::array({(docs / "a.pdf").string(), (docs / "missing.pdf").string()});
  // Text after a valid array is tolerated, and the missing path is dropped by enqueue's existence
  // check.
  EXPECT_EQ(cli.Post("/api/open", paths.dump() + " trailing", "")->status, 200);
  json got = h.hb();
  ASSERT_EQ(got["files"].size(), 1u);
  EXPECT_EQ(got["files"][0]["name"], "a.pdf");
}

TEST(Documents, SmallEndpoints) {
  Host h;
  auto cli = h.proc.client();
  auto ping = cli.Get("/api/ping");
  EXPECT_EQ(ping->body, "{\"app\":\"Ondrafel\"}\n");
  auto bye = cli.Post("/api/bye?id=nobody", "", "");
  EXPECT_EQ(bye->status, 200);
  EXPECT_EQ(bye->body, "");
  EXPECT_EQ(cli.Post("/api/title", "  Ondra Fel — a.pdf  ", "text/plain")->status, 204);
  EXPECT_EQ(cli.Post("/api/theme?mode=dark&bg=%23ffffff", "", "")->status, 204);
  auto fk = cli.Get("/lib/fontkit.js");
  EXPECT_EQ(fk->status, 200);
  EXPECT_EQ(fk->get_header_value("Content-Type"), "text/javascript; charset=utf-8");
  EXPECT_EQ(fk->get_header_value("Cache-Control"), "no-cache");
  // A body over 10 000 bytes shows the real library file is served, not an empty or tiny one.
  EXPECT_GT(fk->body.size(), 10000u);
}
