/*
 * Desktop dialogs through zenity: a fatal-error box and the Open dialog for a PDF. Both need
 * zenity on PATH and an X11 or Wayland display, while the fatal text reaches standard error even
 * when no box can be shown.
 */
#include <unistd.h>

#include <iostream>

#include "platform/platform.h"

namespace ondrafel::platform {

static bool haveDisplay() {
  auto x = envVar("DISPLAY");
  auto w = envVar("WAYLAND_DISPLAY");
  return (x && !x->empty()) || (w && !w->empty());
}

void showFatal(const std::string& message) {
  std::cerr << "Ondrafel: " << message << std::endl;
  if (!haveDisplay()) return;
  if (auto zenity = findOnPath("zenity")) {
    // The day-long limit lets the box wait for the user; its outcome is ignored.
    runCapture(*zenity, {"--error", "--title=Ondrafel", "--no-markup", "--text=" + message},
               std::chrono::hours(24));
  }
}

Result<std::optional<std::string>> pickOpenPdf() {
  auto zenity = findOnPath("zenity");
  if (!zenity) return err(ErrCode::Unavailable, "Open dialog unavailable: zenity is not installed");
  if (!haveDisplay()) return err(ErrCode::Unavailable, "Open dialog unavailable: no display");
  // The user may take as long as they like.
  auto run = runCapture(*zenity,
                        {"--file-selection", "--title=Ouvrir un PDF",
                         "--file-filter=Document PDF | *.[pP][dD][fF]"},
                        std::chrono::hours(24 * 365));
  if (!run) return run.error();
  const RunOutput& r = run.value();
  std::string path = r.out;
  while (!path.empty() && (path.back() == '\n' || path.back() == '\r')) path.pop_back();
  // zenity prints the chosen path followed by a line end, stripped above; exit 0 with an empty
  // path falls through to the error below.
  if (r.exitCode == 0 && !path.empty()) return std::optional<std::string>(path);
  // zenity answers 1 when the user closes or cancels the dialog.
  if (r.exitCode == 1 && r.err.find("display") == std::string::npos) return std::optional<std::string>();
  // With no error output the reason is the bare status, e.g. "exit status 5".
  std::string why = r.err.empty() ? "exit status " + std::to_string(r.exitCode) : r.err;
  while (!why.empty() && why.back() == '\n') why.pop_back();
  return err(ErrCode::Failed, "Open dialog failed: " + why);
}

}  // namespace ondrafel::platform
