// The user-font endpoints through the real binary, on the data folder's font folder.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "support/host_process.h"
#include "support/temp_dir.h"

using namespace testsupport;
using json = nlohmann::json;
namespace fs = std::filesystem;

namespace {

struct FontHost {
  TempDir tmp;
  HostProcess proc;
  fs::path fonts = tmp / "data" / "fonts";
  FontHost() {
    HostLaunch l;
    l.dataDir = tmp / "data";
    proc = startHost(l);
  }
  httplib::Result put(const std::string& path, const std::string& body) {
    return proc.client().Put("/api/fonts/" + path, body, "application/octet-stream");
  }
  json list() {
    auto r = proc.client().Get("/api/fonts");
    EXPECT_TRUE(r && r->status == 200);
    EXPECT_EQ(r->get_header_value("Cache-Control"), "no-store");
    return json::parse(r->body);
  }
};

std::string font(char fill, size_t size = 200) {
  return std::string("\x00\x01\x00\x00", 4) + std::string(size - 4, fill);
}

}  // namespace

TEST(Fonts, PutListGetDelete) {
  FontHost h;
  auto put = h.put("Roboto.TTF", font('r'));
  ASSERT_TRUE(put);
  EXPECT_EQ(put->status, 200);
  EXPECT_EQ(put->body, "");
  // One more percent-decoding on top of the server's: "My%2520Font.otf" names "My Font.otf".
  ASSERT_EQ(h.put("My%2520Font.otf", font('m'))->status, 200);
  struct stat st {};
  ASSERT_EQ(::stat((h.fonts / "My Font.otf").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0644u);
  // Neither a folder, a hidden file nor another kind of file is listed.
  fs::create_directories(h.fonts / "Folder.ttf");
  writeFile(h.fonts / ".hidden.ttf", font('h'));
  writeFile(h.fonts / "notes.txt", "x");
  EXPECT_EQ(h.list(), json::array({"My Font.otf", "Roboto.TTF"}));

  auto get = h.proc.client().Get("/api/fonts/Roboto.TTF");
  ASSERT_TRUE(get);
  EXPECT_EQ(get->status, 200);
  EXPECT_EQ(get->body, font('r'));
  EXPECT_EQ(get->get_header_value("Content-Type"), "application/octet-stream");
  EXPECT_EQ(get->get_header_value("Cache-Control"), "no-store");

  // Replacing keeps one file with the new bytes.
  ASSERT_EQ(h.put("Roboto.TTF", font('R', 100))->status, 200);
  EXPECT_EQ(readFile(h.fonts / "Roboto.TTF"), font('R', 100));

  for (int round = 0; round < 2; ++round) {  // the second time there is nothing left: fine too
    auto del = h.proc.client().Delete("/api/fonts/Roboto.TTF");
    ASSERT_TRUE(del);
    EXPECT_EQ(del->status, 200);
  }
  EXPECT_FALSE(fs::exists(h.fonts / "Roboto.TTF"));
  auto gone = h.proc.client().Get("/api/fonts/Roboto.TTF");
  ASSERT_TRUE(gone);
  EXPECT_EQ(gone->status, 404);
  EXPECT_EQ(gone->body, "404 page not found\n");
  EXPECT_EQ(h.list(), json::array({"My Font.otf"}));
}

TEST(Fonts, RefusedNamesBodiesAndMethods) {
  FontHost h;
  auto small = h.put("Roboto.TTF", std::string(99, 'x'));
  ASSERT_TRUE(small);
  EXPECT_EQ(small->status, 400);
  EXPECT_EQ(small->body, "bad body\n");
  for (const char* name :
       {".hidden.ttf", "%252Ehidden.ttf", "police.woff", "bad%25zz.ttf", "a%2501b.ttf", "%2E%2E"}) {
    for (const char* method : {"PUT", "GET", "DELETE", "POST"}) {
      httplib::Request req;
      req.method = method;
      req.path = std::string("/api/fonts/") + name;
      req.body = font('x');
      req.headers = {{"X-Ondrafel", "1"}};
      auto r = h.proc.client().send(req);
      ASSERT_TRUE(r);
      EXPECT_EQ(r->status, 400) << method << " " << name;
      EXPECT_EQ(r->body, "bad name\n");
    }
  }
  EXPECT_TRUE(fs::is_empty(h.fonts));
  auto post = h.proc.client().Post("/api/fonts/a.ttf", font('x'), "application/octet-stream");
  ASSERT_TRUE(post);
  EXPECT_EQ(post->status, 405);
  EXPECT_EQ(post->body, "method\n");
}

TEST(Fonts, FolderInfoAndFailuresReported) {
  FontHost h;
  auto info = h.proc.client().Get("/api/fontsdir");
  ASSERT_TRUE(info);
  EXPECT_EQ(info->get_header_value("Cache-Control"), "no-store");
  // Members in their order: dirs (each with dir, then writable), then writable.
  EXPECT_EQ(info->body,
            "{\"dirs\":[{\"dir\":\"" + h.fonts.string() + "\",\"writable\":true}],\"writable\":true}\n");

  // A font that cannot be removed would come back at the next start: that is a failure.
  writeFile(h.fonts / "Stuck.ttf" / "inside", "x");
  auto del = h.proc.client().Delete("/api/fonts/Stuck.ttf");
  ASSERT_TRUE(del);
  EXPECT_EQ(del->status, 500);
  EXPECT_EQ(del->body.rfind("remove failed: ", 0), 0u) << del->body;

  // No folder can take the font (the folder is now a file).
  fs::remove_all(h.fonts);
  writeFile(h.fonts, "not a folder");
  auto put = h.put("Roboto.ttf", font('r'));
  ASSERT_TRUE(put);
  EXPECT_EQ(put->status, 500);
  EXPECT_EQ(put->body.rfind("write failed on every candidate folder: ", 0), 0u) << put->body;
  auto after = h.proc.client().Get("/api/fontsdir");
  ASSERT_TRUE(after);
  EXPECT_EQ(json::parse(after->body)["writable"], false);
  EXPECT_EQ(h.list(), json::array());
}
