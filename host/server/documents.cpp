// The endpoints that move documents between the host and the page.
#include <filesystem>
#include <memory>
#include <vector>
#include <sstream>
#include <system_error>

#include "platform/platform.h"
#include "server/assets.h"
#include "server/handlers.h"
#include "storage/names.h"
#include "storage/recent.h"
#include "window/window.h"

namespace ondrafel::handlers {

namespace fs = std::filesystem;
using http::ojson;

// Body caps for open, savePath and stash: 1 MiB, 256 MiB and 512 MiB. A body past its cap gets 413
// and is not cut short.
constexpr size_t kOpenLimit = 1'048'576;
constexpr size_t kSaveLimit = 268'435'456;
constexpr size_t kStashLimit = 536'870'912;
// The largest piece read from the file for each call of the content provider: 1 MiB.
constexpr size_t kFileChunk = 1 << 20;

static const char* kNotFound = "404 page not found";

void ping(AppCtx&, const httplib::Request&, httplib::Response& res, const http::Body&) {
  http::sendJson(res, ojson{{"app", "Ondrafel"}});
}

// Records the caller's last sign of life under its id, then takes the whole pending queue by
// swapping it out under stateMu. Each entry queued before the swap goes into exactly one heartbeat
// answer. A call without an id still empties the queue.
void heartbeat(AppCtx& ctx, const httplib::Request& req, httplib::Response& res, const http::Body&) {
  std::string id = http::queryParam(req, "id");
  std::vector<Queued> taken;
  {
    std::lock_guard lock(ctx.state.stateMu);
    if (!id.empty()) {
      ctx.state.heartbeats[id] = Clock::now();
      ctx.state.sawHeartbeat = true;
    }
    taken.swap(ctx.state.pending);
  }
  ojson files = ojson::array();
  for (const auto& q : taken) files.push_back(ojson{{"token", q.token}, {"name", q.name}});
  res.set_header("Cache-Control", "no-store");
  http::sendJson(res, ojson{{"files", files}});
}

void bye(AppCtx& ctx, const httplib::Request& req, httplib::Response& res, const http::Body&) {
  std::string id = http::queryParam(req, "id");
  {
    std::lock_guard lock(ctx.state.stateMu);
    ctx.state.heartbeats.erase(id);
  }
  http::sendEmptyOk(res);
}

// Looks the token up under stateMu and returns a copy of its path, so the caller can use it after
// the lock is released. An unknown token gives nullopt.
static std::optional<std::string> pathForToken(AppCtx& ctx, const std::string& token) {
  std::lock_guard lock(ctx.state.stateMu);
  auto it = ctx.state.tokenPaths.find(token);
  if (it == ctx.state.tokenPaths.end()) return std::nullopt;
  return it->second;
}

void file(AppCtx& ctx, const httplib::Request& req, httplib::Response& res, const http::Body&) {
  auto path = pathForToken(ctx, req.path.substr(std::string_view("/api/file/").size()));
  if (!path) return http::sendError(res, 404, kNotFound);
  auto opened = platform::openForReading(*path);
  if (!opened) return http::sendError(res, 404, kNotFound);
  // Streamed in pieces straight from the file: the host never holds a whole document, and the first
  // bytes leave at once. A file cut short while it is sent ends the answer early (the page then
  // sees a failed read, never a shorter document taken for whole).
  platform::OpenFilePtr f = opened.value();
  // The shared pointers keep the open file and the buffer alive as long as the provider lambda,
  // which the library calls after this function has returned. Each call reads at most one buffer.
  // For example, when 3 MiB are asked for at offset 0, the call sends 1 MiB and the library asks
  // again for the rest.
  auto buffer = std::make_shared<std::vector<char>>(kFileChunk);
  res.status = 200;
  res.set_header("Cache-Control", "no-store");
  res.set_content_provider(platform::fileSize(*f), "application/pdf",
                           [f, buffer](size_t offset, size_t length, httplib::DataSink& sink) {
                             auto n = platform::readAt(*f, offset, buffer->data(),
                                                       std::min(length, buffer->size()));
                             // A failed read, or zero bytes before the announced size is reached,
                             // stops the answer.
                             if (!n || n.value() == 0) return false;
                             return sink.write(buffer->data(), n.value());
                           });
}

// stateMu is held for the whole listing because new tokens go into tokenPaths. Only an entry whose
// path still exists and is not a directory gets a token. When makeToken gives an empty token, the
// entry is still listed but has no token.
void recent(AppCtx& ctx, const httplib::Request&, httplib::Response& res, const http::Body&) {
  ojson out = ojson::array();
  {
    std::lock_guard lock(ctx.state.stateMu);
    for (const auto& e : storage::loadRecent(ctx.dirs)) {
      ojson item{{"name", e.name}};
      std::error_code ec;
      auto st = fs::status(e.path, ec);
      if (!ec && fs::exists(st) && !fs::is_directory(st)) {
        std::string token = makeToken();
        if (!token.empty()) {
          ctx.state.tokenPaths[token] = e.path;
          item["token"] = token;
        }
      }
      if (storage::isDroppedCopy(ctx.dirs, e.path)) item["copy"] = true;
      out.push_back(std::move(item));
    }
  }
  res.set_header("Cache-Control", "no-store");
  http::sendJson(res, out);
}

void pickOpen(AppCtx& ctx, const httplib::Request&, httplib::Response& res, const http::Body&) {
  // A picker error gives 500. A cancel answers cancelled: true and records no token.
  window::bringOwnDialogToFront();
  auto picked = platform::pickOpenPdf();
  if (!picked) return http::sendError(res, 500, picked.error().message);
  res.set_header("Cache-Control", "no-store");
  if (!picked.value()) return http::sendJson(res, ojson{{"cancelled", true}});
  std::string path = *picked.value();
  std::string token = makeToken();
  if (token.empty()) return http::sendError(res, 500, "no secure random source");
  {
    // The token and the recent-list entry are recorded together under stateMu. addRecentLocked is
    // called only with that lock held, here and in stash.
    std::lock_guard lock(ctx.state.stateMu);
    ctx.state.tokenPaths[token] = path;
    storage::addRecentLocked(ctx.dirs, path);
  }
  http::sendJson(res, ojson{{"name", storage::lastElement(path)}, {"path", path}, {"token", token}});
}

// Only POST is accepted, and the token must be one recorded by pickOpen or recent. An empty or
// failed body is refused with 400, so the file on disk is never replaced by nothing.
void savePath(AppCtx& ctx, const httplib::Request& req, httplib::Response& res, const http::Body& body) {
  if (req.method != "POST") return http::sendError(res, 405, "method");
  auto path = pathForToken(ctx, http::queryParam(req, "token"));
  if (!path) return http::sendError(res, 404, "jeton inconnu");
  auto bytes = http::readBody(body, kSaveLimit);
  if (!bytes) {
    if (bytes.error().code == ErrCode::TooLarge) return http::sendTooLarge(res);
    return http::sendError(res, 400, "bad body");
  }
  if (bytes.value().empty()) return http::sendError(res, 400, "bad body");
  auto written = platform::writeFileReplacing(*path, bytes.value(), platform::kNewDocumentMode);
  if (!written) return http::sendError(res, 500, written.error().message);
  http::sendNoContent(res);
}

// The raw name goes through stashName first, and an empty result is refused. The write and the
// recent-list entry both happen while stateMu is held.
void stash(AppCtx& ctx, const httplib::Request& req, httplib::Response& res, const http::Body& body) {
  if (req.method != "POST") return http::sendError(res, 405, "method");
  std::string name = storage::stashName(http::queryParam(req, "name"));
  if (name.empty()) return http::sendError(res, 400, "bad name");
  auto bytes = http::readBody(body, kStashLimit);
  if (!bytes) {
    if (bytes.error().code == ErrCode::TooLarge) return http::sendTooLarge(res);
    return http::sendError(res, 400, bytes.error().message);
  }
  std::lock_guard lock(ctx.state.stateMu);
  fs::path target = storage::droppedDir(ctx.dirs) / name;
  auto written = platform::writeFileReplacing(target, bytes.value(), platform::kPrivateFileMode);
  if (!written) return http::sendError(res, 500, written.error().message);
  storage::addRecentLocked(ctx.dirs, target.string());
  http::sendNoContent(res);
}

// Each string in a JSON array is passed to enqueue, and null queues nothing. The window comes to
// the front whatever the body held. Only a body over 1 MiB changes the answer, to 413; any other
// read failure still answers 200.
void open(AppCtx& ctx, const httplib::Request&, httplib::Response& res, const http::Body& body) {
  auto bytes = http::readBody(body, kOpenLimit);
  if (bytes) {
    // Only the first JSON value counts; anything that is not an array of strings queues nothing.
    std::vector<std::string> paths;
    bool good = true;
    try {
      std::istringstream in(bytes.value());
      ojson j;
      in >> j;  // reads the first value and leaves whatever follows
      if (j.is_array()) {
        for (const auto& p : j) {
          if (!p.is_string()) {
            good = false;
            break;
          }
          paths.push_back(p.get<std::string>());
        }
      } else if (!j.is_null()) {
        good = false;
      }
    } catch (const std::exception&) {
      good = false;
    }
    if (good)
      for (const auto& p : paths) enqueue(ctx, p);
  }
  window::bringMainWindowToFront();
  if (!bytes && bytes.error().code == ErrCode::TooLarge) return http::sendTooLarge(res);
  http::sendEmptyOk(res);
}

// A path of "/" serves index.html. validRelPath rejects "." and ".." before the lookup, so
// "/a/../b" is a 404 even when "b" is embedded.
void asset(AppCtx&, const httplib::Request& req, httplib::Response& res, const http::Body&) {
  std::string_view rel = req.path;
  if (rel.starts_with('/')) rel.remove_prefix(1);
  if (rel.empty()) rel = "index.html";
  if (!assets::validRelPath(rel)) return http::sendError(res, 404, kNotFound);
  auto bytes = assets::find(rel);
  if (!bytes) return http::sendError(res, 404, kNotFound);
  assets::serveBytes(res, rel, *bytes);
}

}  // namespace ondrafel::handlers
