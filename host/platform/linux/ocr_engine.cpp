// The recognition engine on Linux: the tesseract program, started without a shell, reading a
// picture file and writing its word table to standard output.
#include <sstream>

#include "platform/platform.h"

namespace ondrafel::platform {

using namespace std::chrono_literals;

static const char* kEngine = "tesseract";

std::vector<std::string> ocrLanguages() {
  std::vector<std::string> langs;
  auto program = findOnPath(kEngine);
  if (!program) return langs;
  auto run = runCapture(*program, {"--list-langs"}, 10s);
  if (!run || run.value().exitCode != 0) return langs;
  // Older releases print the list on standard error. Its first line is a title ending in ':'.
  std::istringstream lines(run.value().out + "\n" + run.value().err);
  std::string line;
  while (std::getline(lines, line)) {
    while (!line.empty() && (line.back() == '\r' || line.back() == ' ')) line.pop_back();
    if (line.empty() || line.find_first_of(" :\t") != std::string::npos) continue;
    langs.push_back(line);
  }
  return langs;
}

static std::string limitText(std::chrono::milliseconds limit) {
  if (limit.count() % 1000 == 0) return std::to_string(limit.count() / 1000) + " s";
  return std::to_string(limit.count()) + " ms";
}

Result<std::string> ocrWordTable(const fs::path& image, const std::string& language,
                                 std::chrono::milliseconds limit) {
  const std::string prefix = std::string(kEngine) + " ";
  auto program = findOnPath(kEngine);
  if (!program) return err(ErrCode::Unavailable, prefix + "not found : ");
  auto run = runCapture(*program, {image.string(), "stdout", "-l", language, "tsv"}, limit);
  if (!run) return err(ErrCode::Failed, run.error().message + " : ");
  const RunOutput& r = run.value();
  if (r.timedOut) return err(ErrCode::Failed, prefix + "killed after " + limitText(limit) + " : " + r.err);
  if (r.exitCode < 0) return err(ErrCode::Failed, prefix + "ended by a signal : " + r.err);
  if (r.exitCode != 0)
    return err(ErrCode::Failed, prefix + "exit status " + std::to_string(r.exitCode) + " : " + r.err);
  return r.out;
}

}  // namespace ondrafel::platform
