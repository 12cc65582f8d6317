/*
 * Hands a PDF to the mail program: sendEmail writes the PDF into a fresh private folder and tries
 * a draft, and when that fails calls sendEmailEml, which writes a whole message file into another
 * folder and opens it by its type.
 */
#include "mail/send.h"

#include "mail/attachment.h"
#include "mail/message.h"
#include "platform/platform.h"

namespace ondrafel::mail {

namespace fs = std::filesystem;

static Result<fs::path> newMailFolder(const fs::path& cacheDir) {
  // The cache folder is made first so that the fresh folder below has a parent.
  platform::makePrivateDirs(cacheDir);
  return platform::makeFreshPrivateDir(cacheDir, "mail-");
}

Status sendEmail(const fs::path& cacheDir, const std::string& attachName, std::string_view pdf) {
  auto dir = newMailFolder(cacheDir);
  if (!dir) return dir.error();
  fs::path file = dir.value() / attachName;
  if (auto w = platform::writeNewFile(file, pdf, platform::kPrivateFileMode); !w) return w.error();
  if (platform::openMailDraft(subjectOf(attachName), file)) return Ok{};
  return sendEmailEml(cacheDir, attachName, pdf);
}

Status sendEmailEml(const fs::path& cacheDir, const std::string& attachName, std::string_view pdf) {
  auto dir = newMailFolder(cacheDir);
  if (!dir) return dir.error();
  fs::path file = dir.value() / (subjectOf(attachName) + ".eml");
  std::string boundary = makeBoundary();
  // makeBoundary returns empty only when the random source fails.
  if (boundary.empty()) return err(ErrCode::Io, "no random source");
  if (auto w =
          platform::writeNewFile(file, buildMessage(attachName, pdf, boundary), platform::kPrivateFileMode);
      !w)
    return w.error();
  return platform::openWithOS(file, "message/rfc822");
}

}  // namespace ondrafel::mail
