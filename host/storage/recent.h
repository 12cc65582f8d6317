// The recent list and the dropped copies tied to it. Functions ending in Locked, and the list
// functions, expect the caller to hold the host lock (stateMu): they read-modify-write one file.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

#include "common/result.h"
#include "storage/dirs.h"

namespace ondrafel::storage {

struct RecentEntry {
  std::string name;  // the path's last element when it was recorded
  std::string path;  // the cleaned absolute path
};

constexpr size_t kRecentMax = 10;

// The list as stored. A missing file is an empty list; an unreadable or malformed one is an error
// (callers that only show the list treat it as empty).
Result<std::vector<RecentEntry>> readRecent(const Dirs& dirs);
// The list as shown: empty on any failure.
std::vector<RecentEntry> loadRecent(const Dirs& dirs);
// Writes the list (two-space indentation, no final line feed) through a temporary file and rename.
Status saveRecentList(const Dirs& dirs, const std::vector<RecentEntry>& list);
// The stored list with `path` moved or added to the top, at most kRecentMax entries. Pure.
std::vector<RecentEntry> withRecent(const std::vector<RecentEntry>& stored, const std::string& path);
// Records the path at the top of the list, then prunes dropped copies that fell off it. Failures are
// silent. Copies are pruned only when the stored list was read and the new one saved: a list that
// could not be read must never cost the user their copies.
void addRecentLocked(const Dirs& dirs, const std::string& path);

// The folder of dropped copies, created when missing.
fs::path droppedDir(const Dirs& dirs);
// True when the path lies directly in the dropped-copies folder.
bool isDroppedCopy(const Dirs& dirs, const std::string& path);
// Removes every entry of the dropped-copies folder that the list does not name. Silent.
void pruneDropped(const Dirs& dirs, const std::vector<RecentEntry>& list);

}  // namespace ondrafel::storage
