#include "window/window.h"

#include <chrono>
#include <thread>

#include "platform/platform.h"

namespace ondrafel::window {

// The page's title always begins with the product name, in a native window or a browser.
static const char* kTitle = "Ondra Fel";

bool runDesktopGUI(const std::string& url) { return platform::runDesktopGUI(url); }

void raiseExistingWindow() { platform::raiseWindowTitled(kTitle); }

void bringMainWindowToFront() {
  std::thread([] { platform::raiseWindowTitled(kTitle); }).detach();
}

void bringOwnDialogToFront() {
  // Only worth trying where a tool to raise windows exists; otherwise the loop would spawn nothing.
  if (!platform::findOnPath("wmctrl") && !platform::findOnPath("xdotool")) return;
  std::thread([] {
    // The dialog takes a moment to appear: try for about three seconds.
    for (int i = 0; i < 30; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      if (platform::raiseWindowTitled("Ouvrir un PDF")) return;
    }
  }).detach();
}

// Without a native window there is no caption or title bar of ours to change.
void setWindowTitle(const std::string&) {}
void setTitleBar(bool, const std::string&, const std::string&) {}

}  // namespace ondrafel::window
