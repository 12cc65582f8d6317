#include "platform/platform.h"

#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <system_error>

namespace ondrafel::platform {

void prepareProcess() {
  // A page that goes away mid-answer, or a write past a size limit, must fail as an error value.
  std::signal(SIGPIPE, SIG_IGN);
  std::signal(SIGXFSZ, SIG_IGN);
}

std::string lastSystemError() { return std::strerror(errno); }

std::optional<std::string> envVar(const char* name) {
  const char* v = std::getenv(name);
  if (!v) return std::nullopt;
  return std::string(v);
}

static fs::path homeDir() {
  auto home = envVar("HOME");
  if (home && !home->empty()) return *home;
  return fs::path("/");
}

fs::path userDataHome() {
  auto xdg = envVar("XDG_DATA_HOME");
  // XDG asks to ignore a relative value.
  if (xdg && !xdg->empty() && fs::path(*xdg).is_absolute()) return *xdg;
  return homeDir() / ".local" / "share";
}

fs::path userLocalDataHome() { return userDataHome(); }

std::optional<fs::path> executablePath() {
  std::error_code ec;
  fs::path p = fs::read_symlink("/proc/self/exe", ec);
  if (ec) return std::nullopt;
  return p;
}

void makePrivateDirs(const fs::path& dir) {
  std::error_code ec;
  fs::path partial;
  for (const auto& part : dir) {
    partial /= part;
    if (fs::exists(partial, ec)) continue;
    if (::mkdir(partial.c_str(), 0700) != 0) return;
  }
}

}  // namespace ondrafel::platform
