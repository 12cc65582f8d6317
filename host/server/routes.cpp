#include "server/routes.h"

#include <atomic>
#include <condition_variable>
#include <thread>

#include "server/handlers.h"

namespace ondrafel {

using namespace handlers;

static const Route kRoutes[] = {
    {"/lib/fontkit.js", fontkit},
    {"/api/theme", theme},
    {"/api/title", title},
    {"/api/ping", ping},
    {"/api/hb", heartbeat},
    {"/api/bye", bye},
    {"/api/file/", file},
    {"/api/recent", recent},
    {"/api/pickopen", pickOpen},
    {"/api/savepath", savePath},
    {"/api/email", email},
    {"/api/ocr", ocr},
    {"/api/openurl", openUrl},
    {"/api/stash", stash},
    {"/api/open", open},
    {"/api/fontsdir", fontsDir},
    {"/api/fonts", fonts},
    {"/api/fonts/", fontFile},
    {"/", asset},
};

std::span<const Route> routeTable() { return kRoutes; }

namespace {

// Every connection gets a thread of its own: a request waiting on a dialog or on OCR never holds up
// the heartbeats or the page's assets.
struct ThreadPerConnection : httplib::TaskQueue {
  std::mutex mu;
  std::condition_variable idle;
  int running = 0;

  void enqueue(std::function<void()> fn) override {
    {
      std::lock_guard lock(mu);
      ++running;
    }
    std::thread([this, fn = std::move(fn)] {
      fn();
      std::lock_guard lock(mu);
      if (--running == 0) idle.notify_all();
    }).detach();
  }

  // Open requests may finish for up to five seconds.
  void shutdown() override {
    std::unique_lock lock(mu);
    idle.wait_for(lock, std::chrono::seconds(5), [this] { return running == 0; });
  }
};

void dispatch(AppCtx& ctx, const httplib::Request& req, httplib::Response& res,
              const httplib::ContentReader* reader) {
  if (!guardAllows(req.get_header_value("Host"), req.path, req.method,
                   !req.get_header_value("X-Ondrafel").empty())) {
    http::sendError(res, 403, "forbidden");
    if (reader) res.set_header("Connection", "close");
    return;
  }
  const Route* route = matchRoute(kRoutes, req.path);
  try {
    route->handler(ctx, req, res, http::Body{req, reader});
  } catch (const std::exception& e) {
    http::sendError(res, 500, e.what());
  }
}

}  // namespace

void configureServer(httplib::Server& svr) {
  // Address reuse only: the library's default also sets SO_REUSEPORT, which would let a second host
  // bind the same port and break the one-host-per-port rule.
  svr.set_socket_options([](socket_t sock) {
    int yes = 1;
    setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
  });
  svr.new_task_queue = [] { return new ThreadPerConnection(); };
  // No time-outs of our own beyond what keeps an idle connection from living for ever.
  svr.set_read_timeout(std::chrono::hours(1));
  svr.set_write_timeout(std::chrono::hours(1));
  // Bodies past the largest endpoint limit are refused before anything is read.
  svr.set_payload_max_length(size_t{512} * 1024 * 1024 + 1);
}

void installRoutes(httplib::Server& svr, AppCtx& ctx) {
  // One catch-all per method: the table above does the routing, so every method reaches it.
  auto plain = [&ctx](const httplib::Request& req, httplib::Response& res) {
    dispatch(ctx, req, res, nullptr);
  };
  auto streamed = [&ctx](const httplib::Request& req, httplib::Response& res,
                         const httplib::ContentReader& reader) { dispatch(ctx, req, res, &reader); };
  svr.Get(".*", plain);
  svr.Options(".*", plain);
  svr.Post(".*", streamed);
  svr.Put(".*", streamed);
  svr.Patch(".*", streamed);
  svr.Delete(".*", streamed);

  svr.set_exception_handler([](const httplib::Request&, httplib::Response& res, std::exception_ptr) {
    http::sendError(res, 500, "internal error");
  });
}

}  // namespace ondrafel
