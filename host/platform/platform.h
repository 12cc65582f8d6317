// The operating system as the host sees it. Only host/platform/<os>/ includes OS headers; everything
// else goes through these functions. A Windows layer implements the same declarations.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "common/result.h"

namespace ondrafel::platform {

namespace fs = std::filesystem;

// --- Process ---

// Settings made once before anything else runs (DPI awareness on Windows; on Linux, a peer that goes
// away mid-answer must not kill the process with SIGPIPE).
void prepareProcess();
// The text of the last system error of this thread.
std::string lastSystemError();

// --- Environment and folders ---

// The variable's value, or nullopt when it is unset.
std::optional<std::string> envVar(const char* name);
// Per-user folder for application data that roams (AppData on Windows, $XDG_DATA_HOME on Linux).
fs::path userDataHome();
// Per-user folder for data kept on this machine (LocalAppData on Windows, $XDG_DATA_HOME on Linux).
fs::path userLocalDataHome();
// The running executable with links resolved; nullopt when the system cannot tell.
std::optional<fs::path> executablePath();
// Creates the folder and its parents, private to the user. Errors ignored (best effort).
void makePrivateDirs(const fs::path& dir);
// Permission bits for the files the host keeps for itself (recent list, dropped copies).
constexpr unsigned kPrivateFileMode = 0600;
// Permission bits for a document that did not exist before it was saved.
constexpr unsigned kNewDocumentMode = 0644;

// --- Files ---

// Reads the whole file. NotFound when it is missing or a folder, Io when it cannot be read.
Result<std::string> readWholeFile(const fs::path& path);

// A file open for reading in pieces, closed when the last reference goes.
struct OpenFile;
using OpenFilePtr = std::shared_ptr<OpenFile>;
// Opens a regular file for reading. NotFound when it is missing or a folder, Io otherwise.
Result<OpenFilePtr> openForReading(const fs::path& path);
// The file's size when it was opened.
uint64_t fileSize(const OpenFile& f);
// Reads up to n bytes at the offset; 0 at the end of the file. Io on failure.
Result<size_t> readAt(OpenFile& f, uint64_t offset, char* out, size_t n);

// Replaces the file's content without ever leaving it truncated: the bytes go to a temporary file in
// the same folder, are flushed to disk, and the temporary file is renamed over the target. An
// existing file keeps its permission bits; a new one gets `newMode`. A symbolic link is followed, so
// the file it names is replaced and the link stays. Io with the system's text on failure; the target
// is then untouched and no temporary file is left behind.
Status writeFileReplacing(const fs::path& path, std::string_view bytes, unsigned newMode);

// --- Randomness ---

// Fills the buffer from the system's secure random source; false when that source fails.
bool secureRandom(uint8_t* out, size_t n);

// --- Programs ---

// The full path of a program found on PATH, or nullopt.
std::optional<fs::path> findOnPath(const std::string& program);
// Starts a program without a shell and without waiting for it. Returns Unavailable/Io on failure.
Status spawnDetached(const fs::path& program, const std::vector<std::string>& args);

struct RunOutput {
  int exitCode = -1;       // the program's exit status; -1 when it was killed or did not end normally
  bool timedOut = false;   // the limit was reached and the whole process group was killed
  std::string out;         // standard output
  std::string err;         // standard error
};
// Runs a program without a shell, in its own process group, collecting its output. At the time limit
// the whole group is killed. Returns Unavailable when the program cannot be started.
Result<RunOutput> runCapture(const fs::path& program, const std::vector<std::string>& args,
                             std::chrono::milliseconds limit);

// --- User interface ---

// Starts a Chromium-family browser in application mode on the URL; false when none could be started.
bool launchBrowserApp(const std::string& url, const fs::path& profileDir);
// Tells the user about a fatal error (standard error, and a dialog box when a desktop is there).
void showFatal(const std::string& message);
// The system's Open dialog for one PDF. nullopt when the user cancelled; an error when the dialog
// itself could not be shown.
Result<std::optional<std::string>> pickOpenPdf();
// Best effort: brings a top-level window whose title contains the text to the front; true when done.
bool raiseWindowTitled(const std::string& titlePart);
// Shows the page in a native window and runs until it closes; false when no window could be made.
bool runDesktopGUI(const std::string& url);

}  // namespace ondrafel::platform

// --- Mail, recognition and links ---

namespace ondrafel::platform {

// The system's folder for temporary files ($TMPDIR when it is an absolute path, else /tmp).
fs::path tempDir();
// Makes a new folder `prefix` + a random number inside `parent`, private to the user (0700). An
// existing folder is never reused. Io with the system's text on failure.
Result<fs::path> makeFreshPrivateDir(const fs::path& parent, const std::string& prefix);
// Creates the file, which must not exist yet (a link in its place is refused too), with `mode`, and
// writes the bytes. Io on failure; no partial file is left behind.
Status writeNewFile(const fs::path& path, std::string_view bytes, unsigned mode);
// Removes one file or link, never a folder. NotFound when nothing has that name, Io when the system
// refuses.
Status removeFile(const fs::path& path);
// Removes a folder and all it holds. Errors ignored.
void removeTree(const fs::path& dir);

// Opens a new, unsent message in the user's mail program with the file attached, without waiting.
// Unavailable when no mail program that takes attachments from the command line is installed.
Status openMailDraft(const std::string& subject, const fs::path& attachment);
// Opens the file with the desktop's default program for `mimeType`, without waiting. Unavailable
// when the desktop has no such program; success means the opener was started.
Status openWithOS(const fs::path& path, const std::string& mimeType);
// Hands an address the caller has checked to the desktop's URL handler, without waiting. Success
// means the handler was started.
Status openURLExternal(const std::string& address);

// The recognition engine's languages installed here (ISO 639-2 codes: "fra", "eng", …); empty when
// the engine itself is missing.
std::vector<std::string> ocrLanguages();
// Runs the recognition engine on the image with one of those languages and returns its word table
// (tab-separated: level, page, block, paragraph, line, word, left, top, width, height, confidence,
// text). On failure the error text is "<what went wrong> : <the engine's error output>": it cannot
// start, ends badly or passes the time limit (the whole process group is then killed).
Result<std::string> ocrWordTable(const fs::path& image, const std::string& language,
                                 std::chrono::milliseconds limit);

}  // namespace ondrafel::platform
