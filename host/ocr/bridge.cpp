#include "ocr/bridge.h"

#include <charconv>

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

bool ocrAvailable() { return engineLanguage("fr", platform::ocrLanguages()).has_value(); }

Result<std::string> nativeOCR(std::string_view jpeg, const std::string& lang) {
  auto language = engineLanguage(lang, platform::ocrLanguages());
  if (!language) return err(ErrCode::Unavailable, "OCR : no engine language (fra, eng) : aucune langue OCR installee");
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
