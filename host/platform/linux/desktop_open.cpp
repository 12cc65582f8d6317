// Handing files and addresses to the desktop: the mail program, the default opener (xdg-open) and
// the URL handler. Every program is started without a shell; whatever came from a document or the
// page travels as one argument of its own.
#include <algorithm>
#include <cctype>

#include "common/percent.h"
#include "platform/platform.h"

namespace ondrafel::platform {

using namespace std::chrono_literals;

// A file path as a file:// URL, every byte outside the unreserved set and '/' percent-encoded.
static std::string fileUrl(const fs::path& path) {
  return "file://" + percentEncode(fs::absolute(path).string(), "/");
}

// The mail program reads "key='value',key='value'" and has no escape for a quote or a comma inside
// a value: a subject holding either could add fields of its own, so it is left out (the attachment
// still carries the name).
static bool subjectFitsCompose(const std::string& subject) {
  return !subject.empty() && std::none_of(subject.begin(), subject.end(), [](unsigned char c) {
    return c == '\'' || c == ',' || c < 0x20 || c == 0x7f;
  });
}

Status openMailDraft(const std::string& subject, const fs::path& attachment) {
  auto program = findOnPath("thunderbird");
  if (!program) return err(ErrCode::Unavailable, "thunderbird not found");
  std::string fields = "attachment='" + fileUrl(attachment) + "'";
  if (subjectFitsCompose(subject)) fields = "subject='" + subject + "'," + fields;
  return spawnDetached(*program, {"-compose", fields});
}

Status openWithOS(const fs::path& path, const std::string& mimeType) {
  auto mime = findOnPath("xdg-mime");
  auto open = findOnPath("xdg-open");
  if (!mime || !open) return err(ErrCode::Unavailable, "xdg-utils not found (xdg-mime, xdg-open)");
  // xdg-open itself waits for the program it starts, and reports nothing useful when there is none:
  // ask first whether the desktop has a program for this type.
  auto query = runCapture(*mime, {"query", "default", mimeType}, 10s);
  bool known = query && query.value().exitCode == 0 &&
               std::any_of(query.value().out.begin(), query.value().out.end(),
                           [](unsigned char c) { return !std::isspace(c); });
  if (!known) return err(ErrCode::Unavailable, "no program is set to open " + mimeType + " files");
  return spawnDetached(*open, {fs::absolute(path).string()});
}

Status openURLExternal(const std::string& address) {
  auto open = findOnPath("xdg-open");
  if (!open) return err(ErrCode::Unavailable, "xdg-open not found");
  return spawnDetached(*open, {address});
}

}  // namespace ondrafel::platform
