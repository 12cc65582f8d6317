/*
 * Starts a Chromium-family browser as a standalone app window on the page's URL with its own
 * profile folder. It tries the executable named by ONDRAFEL_BROWSER first, then several known
 * browser names found on PATH, in that order.
 */
#include <unistd.h>

#include "platform/platform.h"

namespace ondrafel::platform {

bool launchBrowserApp(const std::string& url, const fs::path& profileDir) {
  std::vector<fs::path> candidates;
  if (auto chosen = envVar("ONDRAFEL_BROWSER"); chosen && !chosen->empty()) candidates.push_back(*chosen);
  for (const char* name :
       {"microsoft-edge", "google-chrome", "google-chrome-stable", "chromium", "chromium-browser"}) {
    if (auto p = findOnPath(name)) candidates.push_back(*p);
  }
  std::vector<std::string> args = {
      "--app=" + url,
      "--user-data-dir=" + profileDir.string(),
      "--no-first-run",
      "--no-default-browser-check",
      "--window-size=1380,900",
      "--disable-features=Translate,msEdgeSidebar",
  };
  // Chromium refuses to run as root unless its sandbox is switched off.
  if (::geteuid() == 0) args.push_back("--no-sandbox");
  // The first candidate that is executable and starts wins; success only means the process was
  // spawned, not that a window appeared.
  for (const auto& c : candidates) {
    if (::access(c.c_str(), X_OK) != 0) continue;
    if (spawnDetached(c, args).ok()) return true;
  }
  return false;
}

}  // namespace ondrafel::platform
