// The window that shows the page, and bringing the host's windows to the front. Every call is safe
// from any thread; the "bring" calls return at once and work in the background.
#pragma once

#include <string>

namespace ondrafel::window {

// Shows the page in a native window and returns when it closes; false at once when there is none.
bool runDesktopGUI(const std::string& url);
// From a second process: brings the running instance's window forward (best effort).
void raiseExistingWindow();
// Brings the main window forward after a hand-off (best effort, on a thread of its own).
void bringMainWindowToFront();
// Brings the Open dialog forward as soon as it shows (best effort, on a thread of its own).
void bringOwnDialogToFront();
// Window caption and title-bar colours, applied when there is a native window.
void setWindowTitle(const std::string& text);
void setTitleBar(bool dark, const std::string& bg, const std::string& fg);

}  // namespace ondrafel::window
