#include "ocr/bridge.h"

#include <charconv>
#include <mutex>

#include "ocr/word_table.h"
#include "platform/platform.h"

namespace ondrafel::ocr {

using namespace std::chrono_literals;

std::chrono::milliseconds recognitionLimit() {
  if (auto v = platform::envVar("ONDRAFEL_OCR_LIMIT_MS")) {
    long ms = 0;
    auto [end, ec] = std::from_chars(v->data(), v->data() + v->size(), ms);
    if (ec == std::errc{} && end == v->data() + v->size() && ms > 0) return std::chrono::milliseconds(ms);
  }
  return 120s;
}

// Asking the engine for its languages starts a process (a fifth of a second on a busy machine): the
// answer is kept for a minute, so that a page of a long document costs one run, and a language
// installed meanwhile is still seen soon.
static std::vector<std::string> installedLanguages() {
  static std::mutex mu;
  static std::vector<std::string> langs;
  static std::chrono::steady_clock::time_point readAt;
  static bool read = false;
  std::lock_guard lock(mu);
  auto now = std::chrono::steady_clock::now();
  if (!read || now - readAt > 60s) {
    langs = platform::ocrLanguages();
    readAt = now;
    read = true;
  }
  return langs;
}

bool ocrAvailable() { return engineLanguage("fr", installedLanguages()).has_value(); }

Result<std::string> nativeOCR(std::string_view jpeg, const std::string& lang) {
  auto language = engineLanguage(lang, installedLanguages());
  if (!language)
    return err(ErrCode::Unavailable, "OCR : no engine language (fra, eng) : aucune langue OCR installee");
  auto dir = platform::makeFreshPrivateDir(platform::tempDir(), "ondrafel-ocr-");
  if (!dir) return err(dir.error().code, "OCR : " + dir.error().message);
  std::filesystem::path image = dir.value() / "page.jpg";
  auto table = [&]() -> Result<std::string> {
    auto written = platform::writeNewFile(image, jpeg, platform::kPrivateFileMode);
    if (!written) return written.error();
    return platform::ocrWordTable(image, *language, recognitionLimit());
  }();
  platform::removeTree(dir.value());
  if (!table) return err(table.error().code, "OCR : " + table.error().message);
  return answerFromWordTable(table.value());
}

}  // namespace ondrafel::ocr
