#include "platform/platform.h"

namespace ondrafel::platform {

bool raiseWindowTitled(const std::string& titlePart) {
  // Window managers differ; these two tools cover most X11 desktops. Without them, nothing happens.
  if (auto wmctrl = findOnPath("wmctrl")) {
    auto r = runCapture(*wmctrl, {"-a", titlePart}, std::chrono::seconds(2));
    if (r && r.value().exitCode == 0) return true;
  }
  if (auto xdotool = findOnPath("xdotool")) {
    auto r = runCapture(*xdotool, {"search", "--name", titlePart, "windowactivate"},
                        std::chrono::seconds(2));
    if (r && r.value().exitCode == 0) return true;
  }
  return false;
}

// No native window on Linux yet: the page opens in an outside browser instead.
bool runDesktopGUI(const std::string&) { return false; }

}  // namespace ondrafel::platform
