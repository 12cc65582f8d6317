// The host's entry point: prepare, listen (or hand over to the running host), serve, show the page,
// and live as long as the page does.
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <thread>

#include "app/cmdline.h"
#include "app/instance.h"
#include "app/lifetime.h"
#include "platform/platform.h"
#include "server/routes.h"
#include "server/state.h"
#include "window/window.h"

using namespace ondrafel;

// The bound port, or -1 (errorText then holds the system's reason).
static int listenLoopback(httplib::Server& svr, int port, std::string& errorText) {
  int bound = port == 0 ? svr.bind_to_any_port("127.0.0.1")
                        : (svr.bind_to_port("127.0.0.1", port) ? port : -1);
  if (bound < 0) errorText = platform::lastSystemError();
  return bound;
}

static LifetimeConfig lifetimeConfig(bool noBrowser) {
  LifetimeConfig cfg;
  cfg.noBrowser = noBrowser;
  // For tests only: waiting two minutes for a page that never comes would be absurd there.
  if (auto ms = platform::envVar("ONDRAFEL_NO_PAGE_LIMIT_MS"); ms && !ms->empty()) {
    cfg.noPageLimit = std::chrono::milliseconds(std::atoll(ms->c_str()));
  }
  return cfg;
}

int main(int argc, char** argv) {
  platform::prepareProcess();
  static AppCtx ctx;  // outlives every request thread, even the ones cut at exit
  ctx.dirs = storage::initDirs();

  Options opts = parseCommandLine(std::vector<std::string>(argv + 1, argv + argc));
  std::vector<std::string> paths = pdfArgs(opts.rest);

  static httplib::Server svr;
  configureServer(svr);
  std::string why;
  int port = listenLoopback(svr, opts.port, why);
  if (port < 0) {
    if (pingExisting(opts.port)) {
      sendToExisting(opts.port, paths);
      window::raiseExistingWindow();
      return 0;
    }
    port = listenLoopback(svr, 0, why);
    if (port < 0) {
      platform::showFatal("Impossible de démarrer le serveur local : " + why);
      return 1;
    }
  }
  ctx.serverPort = port;

  for (const auto& p : paths) enqueue(ctx, p);
  installRoutes(svr, ctx);
  std::thread serving([] { svr.listen_after_bind(); });

  std::string url = "http://127.0.0.1:" + std::to_string(port) + "/";
  std::cout << "Ondra Fel : " << url << std::endl;

  if (!opts.noBrowser) {
    if (window::runDesktopGUI(url)) {
      svr.stop();  // waits up to five seconds for open requests
      serving.join();
      return 0;
    }
    if (!platform::launchBrowserApp(url, ctx.dirs.profileDir)) {
      platform::showFatal("Aucun navigateur compatible (Microsoft Edge ou Google Chrome) n'a été trouvé.");
      std::_Exit(1);
    }
  }

  runLifetimeLoop(ctx, lifetimeConfig(opts.noBrowser));
  // The page has gone: end now, cutting whatever is still open.
  std::fflush(stdout);
  std::_Exit(0);
}
