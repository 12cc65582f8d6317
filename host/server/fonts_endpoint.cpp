// The user's own fonts, kept in the font folders so that they come back at the next start.
#include <algorithm>
#include <cctype>
#include <set>
#include <system_error>

#include "common/percent.h"
#include "platform/platform.h"
#include "server/handlers.h"
#include "storage/dirs.h"
#include "storage/names.h"

namespace ondrafel::handlers {

namespace fs = std::filesystem;
using http::ojson;

// A font body is capped at 64 MiB and must hold at least 100 bytes. Anything shorter is refused as
// a bad body.
constexpr size_t kFontLimit = 67'108'864;
constexpr size_t kFontMinSize = 100;
// Fonts are not secrets: other programs of the user may read them.
constexpr unsigned kFontFileMode = 0644;

// Lists each font folder with whether it can be written now. The top-level "writable" is true when
// at least one folder can be.
void fontsDir(AppCtx& ctx, const httplib::Request&, httplib::Response& res, const http::Body&) {
  ojson dirs = ojson::array();
  bool anyWritable = false;
  for (const auto& dir : ctx.dirs.fontDirs) {
    bool writable = storage::dirIsWritable(dir);
    anyWritable = anyWritable || writable;
    dirs.push_back(ojson{{"dir", dir.string()}, {"writable", writable}});
  }
  res.set_header("Cache-Control", "no-store");
  http::sendJson(res, ojson{{"dirs", dirs}, {"writable", anyWritable}});
}

// A folder that cannot be read, or an entry whose kind cannot be read, is skipped through error
// codes rather than exceptions. Only names that safeName returns unchanged are listed. The set
// lists a font found in two folders once.
void fonts(AppCtx& ctx, const httplib::Request&, httplib::Response& res, const http::Body&) {
  std::set<std::string> names;  // sorted by bytes, each name once
  for (const auto& dir : ctx.dirs.fontDirs) {
    std::error_code ec;
    for (auto it = fs::directory_iterator(dir, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
      std::error_code kindEc;
      if (it->is_directory(kindEc)) continue;
      std::string name = it->path().filename().string();
      if (storage::safeName(name) == name) names.insert(name);
    }
  }
  ojson list = ojson::array();
  for (const auto& n : names) list.push_back(n);
  res.set_header("Cache-Control", "no-store");
  http::sendJson(res, list);
}


// The first folder in fontDirs order that yields the file wins. A copy in a later folder is not
// read.
static void getFont(AppCtx& ctx, const std::string& name, httplib::Response& res) {
  for (const auto& dir : ctx.dirs.fontDirs) {
    auto bytes = platform::readWholeFile(dir / name);
    if (!bytes) continue;
    res.status = 200;
    res.set_header("Cache-Control", "no-store");
    res.set_content(std::move(bytes.value()), "application/octet-stream");
    return;
  }
  http::sendError(res, 404, "404 page not found");
}

static void putFont(AppCtx& ctx, const std::string& name, httplib::Response& res, const http::Body& body) {
  // A font cut at the limit must never be stored.
  auto bytes = http::readBody(body, kFontLimit);
  if (!bytes && bytes.error().code == ErrCode::TooLarge) return http::sendTooLarge(res);
  if (!bytes || bytes.value().size() < kFontMinSize) return http::sendError(res, 400, "bad body");
  // The font is written to every folder, each created first. The answer is 200 if any write
  // succeeded, and 500 with the last error only when all of them failed.
  bool anyWritten = false;
  std::string lastError;
  for (const auto& dir : ctx.dirs.fontDirs) {
    platform::makePrivateDirs(dir);
    auto w = platform::writeFileReplacing(dir / name, bytes.value(), kFontFileMode);
    if (w)
      anyWritten = true;
    else
      lastError = w.error().message;
  }
  if (!anyWritten) return http::sendError(res, 500, "write failed on every candidate folder: " + lastError);
  http::sendEmptyOk(res);
}

static void deleteFont(AppCtx& ctx, const std::string& name, httplib::Response& res) {
  // Absence is fine; a file that stays would come back at the next start, so that is a failure.
  std::string lastError;
  for (const auto& dir : ctx.dirs.fontDirs) {
    auto removed = platform::removeFile(dir / name);
    // Every folder is tried even after a failure, and the answer carries only the last failure's
    // message.
    if (!removed && removed.error().code != ErrCode::NotFound) lastError = removed.error().message;
  }
  if (!lastError.empty()) return http::sendError(res, 500, "remove failed: " + lastError);
  http::sendEmptyOk(res);
}

void fontFile(AppCtx& ctx, const httplib::Request& req, httplib::Response& res, const http::Body& body) {
  // A name that fails percent-decoding, or that safeName turns into an empty string, is refused
  // with 400 before the method is checked.
  auto decoded = percentDecode(req.path.substr(std::string_view("/api/fonts/").size()));
  std::string name = storage::safeName(decoded ? *decoded : std::string());
  if (name.empty()) return http::sendError(res, 400, "bad name");
  if (req.method == "GET") return getFont(ctx, name, res);
  if (req.method == "PUT") return putFont(ctx, name, res, body);
  if (req.method == "DELETE") return deleteFont(ctx, name, res);
  http::sendError(res, 405, "method");
}

}  // namespace ondrafel::handlers
