// Text recognition through the real binary: against a fake tesseract on PATH that records what it
// was given, and once against the real engine on a rendered page.
#include <gtest/gtest.h>
#include <signal.h>

#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

#include "platform/platform.h"
#include "support/host_process.h"
#include "support/temp_dir.h"

using namespace testsupport;
using json = nlohmann::json;
namespace fs = std::filesystem;
using namespace std::chrono_literals;

namespace {

// A TSV answer in tesseract's column layout: a page row at level 1, and one word row at level 5
// with left 10, top 20, width 30, height 40 and the text Mot.
const char* kTable =
    "level\tpage_num\tblock_num\tpar_num\tline_num\tword_num\tleft\ttop\twidth\theight\tconf\ttext\n"
    "1\t1\t0\t0\t0\t0\t0\t0\t640\t480\t-1\t\n"
    "5\t1\t1\t1\t1\t1\t10\t20\t30\t40\t91.5\tMot\n";

// A fake tesseract: `langs` is what --list-langs prints after its title line; `recognise` is the
// shell text run for a recognition, after the arguments and the picture were recorded.
struct OcrHost {
  TempDir tmp;
  HostProcess proc;
  fs::path bin = tmp / "bin", rec = tmp / "rec";
  OcrHost(const std::string& langs, const std::string& recognise, bool withEngine = true,
          const std::string& limitMs = "") {
    fs::create_directories(bin);
    fs::create_directories(rec);
    std::string r = rec.string();
    if (withEngine) {
      // The script answers --list-langs with a title line plus `langs`. Any other call copies its
      // first argument, the picture, to rec/image, records every argument NUL-separated in
      // rec/args and then runs `recognise`.
      writeFile(bin / "tesseract",
                "#!/bin/sh\n"
                "if [ \"$1\" = --list-langs ]; then printf 'List of available languages in \"/x/\" (9):\\n" +
                    langs +
                    "'; exit 0; fi\n"
                    "/bin/cp \"$1\" '" +
                    r +
                    "/image'\n"
                    "printf '%s\\0' \"$@\" > '" +
                    r + "/args'\n" + recognise + "\n");
      fs::permissions(bin / "tesseract", fs::perms::owner_all);
    }
    HostLaunch l;
    l.dataDir = tmp / "data";
    l.env["PATH"] = bin.string();
    // TMPDIR points at tmp/t, so tempEmpty can check that the host left no temporary folder
    // behind.
    l.env["TMPDIR"] = (tmp / "t").string();
    fs::create_directories(tmp / "t");
    if (!limitMs.empty()) l.env["ONDRAFEL_OCR_LIMIT_MS"] = limitMs;
    proc = startHost(l);
  }
  httplib::Result post(const std::string& query, const std::string& jpeg) {
    return proc.client().Post("/api/ocr" + query, jpeg, "image/jpeg");
  }
  std::vector<std::string> args() {
    std::string raw = readFile(rec / "args");
    std::vector<std::string> out;
    // The same NUL split as `recorded`: every argument, the last one included, is followed by a
    // NUL.
    for (size_t at = 0; at < raw.size();) {
      size_t nul = raw.find('\0', at);
      out.push_back(raw.substr(at, nul - at));
      at = nul + 1;
    }
    return out;
  }
  bool tempEmpty() { return fs::is_empty(tmp / "t"); }
};

// Gone, or a zombie waiting for its reaper.
bool processGone(pid_t pid) {
  // Signal 0 only checks that the pid exists. A zombie still exists until it is reaped, so its
  // state is read from /proc.
  if (::kill(pid, 0) != 0) return true;
  std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
  std::string line;
  std::getline(stat, line);
  // The state letter comes right after the last ')' and a space, and rfind copes with a command
  // name containing ')'. For example, "123 (sleep) Z ..." has 'Z' at close + 2.
  size_t close = line.rfind(')');
  return close != std::string::npos && line.size() > close + 2 && line[close + 2] == 'Z';
}

}  // namespace

TEST(Ocr, EngineGetsThePictureAndTheLanguageAsArguments) {
  struct Case {
    const char* langs;
    const char* query;
    const char* engineLang;
  } cases[] = {
      {"eng\\nfra\\nosd\\n", "?lang=fr", "fra"}, {"eng\\nfra\\n", "?lang=en", "eng"},
      {"eng\\nfra\\n", "?lang=de", "fra"},       {"eng\\nfra\\n", "", "fra"},
      {"eng\\nosd\\n", "?lang=fr", "eng"},  // French missing: English instead
  };
  // The cases map fr to fra and en to eng. de, which is not listed, falls back to fra, as does no
  // lang at all, and fr falls back to eng when French is missing.
  for (const auto& c : cases) {
    // $0 is the script's own path, so cat prints bin/tesseract.tsv, the table written next.
    OcrHost h(c.langs, "/bin/cat \"$0.tsv\"");
    writeFile(h.bin / "tesseract.tsv", kTable);
    // The query is appended so each case posts a different picture, and the copy in rec/image can
    // be matched to it.
    std::string jpeg = "\xff\xd8\xff\xe0 not really a picture " + std::string(c.query);
    auto r = h.post(c.query, jpeg);
    ASSERT_TRUE(r);
    ASSERT_EQ(r->status, 200) << r->body;
    EXPECT_EQ(r->get_header_value("Content-Type"), "application/json");
    // The box comes from the table row: x0 = left 10, y0 = top 20, x1 = 10 + 30 = 40 and y1 = 20 +
    // 40 = 60.
    EXPECT_EQ(r->body, "{\"lines\":[{\"words\":[{\"t\":\"Mot\",\"x0\":10,\"y0\":20,\"x1\":40,\"y1\":60}]}]}");
    auto args = h.args();
    // The five arguments are the picture path, "stdout", "-l", the language and "tsv".
    ASSERT_EQ(args.size(), 5u);
    EXPECT_EQ(args[1], "stdout");
    EXPECT_EQ(args[2], "-l");
    EXPECT_EQ(args[3], c.engineLang) << c.query;
    EXPECT_EQ(args[4], "tsv");
    // The picture as posted, in a private folder of its own that is gone once the answer came.
    EXPECT_EQ(readFile(h.rec / "image"), jpeg);
    // The grandparent is tmp/t, so the picture sat in a folder of its own inside TMPDIR.
    EXPECT_EQ(fs::path(args[0]).parent_path().parent_path(), h.tmp / "t");
    EXPECT_TRUE(h.tempEmpty());
  }
}

TEST(Ocr, AvailabilityAndFailures) {
  {
    // The engine writes to stderr and exits 1. The expected body carries the exit status and then
    // that text, with its own newline followed by one more.
    OcrHost h("eng\\nfra\\n", "printf 'Error: cannot read picture\\n' >&2; exit 1");
    auto ping = h.proc.client().Get("/api/ocr?ping=1");
    ASSERT_TRUE(ping);
    EXPECT_EQ(ping->status, 204);
    auto r = h.post("?lang=fr", "xyz");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 500);
    EXPECT_EQ(r->body, "OCR : tesseract exit status 1 : Error: cannot read picture\n\n");
    EXPECT_TRUE(h.tempEmpty());
    auto empty = h.post("?lang=fr", "");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->status, 400);
    EXPECT_EQ(empty->body, "bad body\n");
    auto del = h.proc.client().Delete("/api/ocr");
    ASSERT_TRUE(del);
    EXPECT_EQ(del->status, 405);
    EXPECT_EQ(del->body, "method\n");
  }
  {
    // Only osd and deu are listed: the ping reports 501 and a recognition fails, naming the
    // missing language.
    OcrHost h("osd\\ndeu\\n", "exit 0");
    auto ping = h.proc.client().Get("/api/ocr?ping=1");
    ASSERT_TRUE(ping);
    EXPECT_EQ(ping->status, 501);
    EXPECT_EQ(ping->body, "unavailable\n");
    auto r = h.post("?lang=fr", "xyz");
    ASSERT_TRUE(r);
    EXPECT_EQ(r->status, 500);
    EXPECT_NE(r->body.find("aucune langue OCR installee"), std::string::npos) << r->body;
  }
  {
    // With no tesseract at all, even a GET without ping=1 answers 501.
    OcrHost h("", "", false);
    auto ping = h.proc.client().Get("/api/ocr");
    ASSERT_TRUE(ping);
    EXPECT_EQ(ping->status, 501);
  }
}

TEST(Ocr, EnginePastTheLimitIsKilledWithItsChildren) {
  // The script starts a background sleep and writes that pid and its own into bin, next to $0,
  // then sleeps itself. The limit is 1500 ms.
  OcrHost h("fra\\n",
            "/bin/sleep 300 &\n"
            "echo $! > \"$0.child\"\n"
            "echo $$ > \"$0.pid\"\n"
            "/bin/sleep 300",
            true, "1500");
  auto r = h.post("?lang=fr", "xyz");
  ASSERT_TRUE(r);
  EXPECT_EQ(r->status, 500);
  EXPECT_EQ(r->body.rfind("OCR : tesseract killed after 1500 ms : ", 0), 0u) << r->body;
  EXPECT_TRUE(h.tempEmpty());
  for (const char* f : {"tesseract.pid", "tesseract.child"}) {
    pid_t pid = std::stoi(readFile(h.bin / f));
    bool gone = false;
    // Up to 100 polls of 20 ms, so each process has 2 s to be gone or a zombie.
    for (int i = 0; i < 100 && !(gone = processGone(pid)); ++i) std::this_thread::sleep_for(20ms);
    EXPECT_TRUE(gone) << f << " " << pid;
  }
}

namespace {

// A one-page A4 PDF with Helvetica lines: {x, y of the baseline in points from the bottom, text}.
struct Line {
  int x, y;
  std::string text;
};

// Builds the five objects in order, records each one's byte offset and writes the xref table from
// those offsets.
std::string pagePdf(const std::vector<Line>& lines, int size) {
  std::string content = "BT /F1 " + std::to_string(size) + " Tf";
  for (const auto& l : lines)
    content += " 1 0 0 1 " + std::to_string(l.x) + " " + std::to_string(l.y) + " Tm (" + l.text + ") Tj";
  content += " ET";
  std::vector<std::string> objs = {
      "<</Type/Catalog/Pages 2 0 R>>", "<</Type/Pages/Kids[3 0 R]/Count 1>>",
      "<</Type/Page/Parent 2 0 R/MediaBox[0 0 595 842]/Resources<</Font<</F1 4 0 R>>>>/Contents 5 0 R>>",
      "<</Type/Font/Subtype/Type1/BaseFont/Helvetica>>",
      "<</Length " + std::to_string(content.size()) + ">>stream\n" + content + "\nendstream"};
  std::string pdf = "%PDF-1.4\n";
  std::vector<size_t> offsets;
  for (size_t i = 0; i < objs.size(); ++i) {
    offsets.push_back(pdf.size());
    pdf += std::to_string(i + 1) + " 0 obj\n" + objs[i] + "\nendobj\n";
  }
  size_t xref = pdf.size();
  // Entry 0 is the head of the free list. The count is the object count plus one for it.
  pdf += "xref\n0 " + std::to_string(objs.size() + 1) + "\n0000000000 65535 f \n";
  for (size_t off : offsets) {
    char entry[24];
    // A ten-digit offset, generation 00000 and 'n', then space and newline: 20 bytes per entry, as
    // PDF requires.
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", off);
    pdf += entry;
  }
  pdf += "trailer<</Size " + std::to_string(objs.size() + 1) + "/Root 1 0 R>>\nstartxref\n" +
         std::to_string(xref) + "\n%%EOF\n";
  return pdf;
}

}  // namespace

TEST(Ocr, RealEngineFindsTheWordsWhereTheyWereDrawn) {
  auto pdftoppm = ondrafel::platform::findOnPath("pdftoppm");
  ASSERT_TRUE(pdftoppm) << "pdftoppm (poppler-utils) is needed";
  ASSERT_TRUE(ondrafel::platform::findOnPath("tesseract")) << "tesseract-ocr is needed";
  TempDir tmp;
  // Capitals and digits only: their boxes run from the cap height down to the baseline.
  std::vector<Line> lines = {{72, 700, "MARDI 12 AVRIL"}, {72, 560, "RUE DU PARC 45"}};
  const int size = 36, dpi = 150;
  writeFile(tmp / "page.pdf", pagePdf(lines, size));
  // -singlefile makes pdftoppm write tmp/page.jpg, with no page-number suffix.
  auto render = ondrafel::platform::runCapture(*pdftoppm,
                                               {"-jpeg", "-r", std::to_string(dpi), "-singlefile",
                                                (tmp / "page.pdf").string(), (tmp / "page").string()},
                                               60s);
  ASSERT_TRUE(render && render.value().exitCode == 0);

  HostLaunch l;
  l.dataDir = tmp / "data";
  HostProcess host = startHost(l);
  auto ping = host.client().Get("/api/ocr?ping=1");
  ASSERT_TRUE(ping);
  ASSERT_EQ(ping->status, 204);
  httplib::Client c = host.client();
  // Real recognition can be slow, so this client waits up to 150 s instead of the default 60 s.
  c.set_read_timeout(150s);
  auto r = c.Post("/api/ocr?lang=fr", readFile(tmp / "page.jpg"), "image/jpeg");
  ASSERT_TRUE(r);
  ASSERT_EQ(r->status, 200) << r->body;
  json answer = json::parse(r->body);
  ASSERT_EQ(answer["lines"].size(), lines.size()) << r->body;
  // px converts points to pixels: 150 / 72 ≈ 2.083. The cap height is taken as 0.718 of the size,
  // which is 25.85 pt at 36.
  const double px = dpi / 72.0, capHeight = 0.718 * size;
  for (size_t i = 0; i < lines.size(); ++i) {
    const json& words = answer["lines"][i]["words"];
    std::string text;
    for (const auto& w : words) text += (text.empty() ? "" : " ") + w["t"].get<std::string>();
    EXPECT_EQ(text, lines[i].text);
    // The y values are flipped to count from the top of the page. For the first line, the baseline
    // is (842 − 700) × 2.083 ≈ 295.8 px and the top is (142 − 25.85) × 2.083 ≈ 242.0 px.
    double top = (842 - lines[i].y - capHeight) * px, baseline = (842 - lines[i].y) * px;
    // The first word should start at x = 72 pt, which is 150 px, within 12 px.
    EXPECT_NEAR(words[0]["x0"].get<double>(), lines[i].x * px, 12) << text;
    for (const auto& w : words) {
      EXPECT_NEAR(w["y0"].get<double>(), top, 12) << w.dump();
      EXPECT_NEAR(w["y1"].get<double>(), baseline, 12) << w.dump();
      EXPECT_LT(w["x0"].get<double>(), w["x1"].get<double>());
    }
  }
}
