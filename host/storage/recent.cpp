/*
 * Keeps the recent list as a JSON array of name and path objects in dirs.recentFile, and ties the
 * dropped-copies folder to it. addRecentLocked reads the stored list, puts the new path on top
 * with withRecent and saves the result. Only then does it prune dropped copies that the saved list
 * no longer names. Paths are compared after cleanPath on both sides, so two spellings of one file
 * count as a single entry.
 */
#include "storage/recent.h"

#include <nlohmann/json.hpp>
#include <set>
#include <system_error>

#include "platform/platform.h"
#include "storage/names.h"

namespace ondrafel::storage {

using ojson = nlohmann::ordered_json;

Result<std::vector<RecentEntry>> readRecent(const Dirs& dirs) {
  auto bytes = platform::readWholeFile(dirs.recentFile);
  if (!bytes) {
    if (bytes.error().code == ErrCode::NotFound) return std::vector<RecentEntry>{};
    return bytes.error();
  }
  // Parsing with exceptions turned off: malformed text yields a discarded value instead of
  // throwing.
  auto j = ojson::parse(bytes.value(), nullptr, false);
  if (j.is_discarded() || !j.is_array()) return err(ErrCode::BadInput, "recent list is not a JSON array");
  std::vector<RecentEntry> list;
  for (const auto& e : j) {
    if (!e.is_object()) return err(ErrCode::BadInput, "recent list entry is not an object");
    RecentEntry r;
    // A missing or non-string member leaves an empty string, and the entry is still kept.
    if (auto n = e.find("name"); n != e.end() && n->is_string()) r.name = n->get<std::string>();
    if (auto p = e.find("path"); p != e.end() && p->is_string()) r.path = p->get<std::string>();
    list.push_back(std::move(r));
  }
  return list;
}

std::vector<RecentEntry> loadRecent(const Dirs& dirs) {
  auto r = readRecent(dirs);
  return r ? r.value() : std::vector<RecentEntry>{};
}

Status saveRecentList(const Dirs& dirs, const std::vector<RecentEntry>& list) {
  ojson j = ojson::array();
  for (const auto& e : list) j.push_back(ojson{{"name", e.name}, {"path", e.path}});
  // Invalid UTF-8 in a name or path is replaced instead of making dump throw.
  return platform::writeFileReplacing(dirs.recentFile, j.dump(2, ' ', false, ojson::error_handler_t::replace), platform::kPrivateFileMode);
}

std::vector<RecentEntry> withRecent(const std::vector<RecentEntry>& stored, const std::string& path) {
  std::string clean = cleanPath(path);
  std::vector<RecentEntry> list{{lastElement(path), clean}};
  for (const auto& e : stored) {
    // With 10 stored entries, the new one plus the first 9 others that differ from it are kept, 10
    // in all.
    if (list.size() >= kRecentMax) break;
    if (cleanPath(e.path) != clean) list.push_back(e);
  }
  return list;
}

void addRecentLocked(const Dirs& dirs, const std::string& path) {
  auto stored = readRecent(dirs);
  auto list = withRecent(stored ? stored.value() : std::vector<RecentEntry>{}, path);
  // Pruning needs both a successful save and a stored list that was actually read.
  if (saveRecentList(dirs, list) && stored) pruneDropped(dirs, list);
}

fs::path droppedDir(const Dirs& dirs) {
  fs::path d = dirs.dataDir / "dropped";
  platform::makePrivateDirs(d);
  return d;
}

bool isDroppedCopy(const Dirs& dirs, const std::string& path) {
  fs::path folder = fs::path(cleanPath(path)).parent_path();
  return folder.string() == cleanPath((dirs.dataDir / "dropped").string());
}

void pruneDropped(const Dirs& dirs, const std::vector<RecentEntry>& list) {
  std::set<std::string> keep;
  for (const auto& e : list) keep.insert(cleanPath(e.path));
  std::error_code ec;
  fs::path folder = dirs.dataDir / "dropped";
  std::vector<fs::path> doomed;
  // A missing folder sets ec, so the loop ends at once and nothing is removed.
  for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
    if (!keep.count(cleanPath(it->path().string()))) doomed.push_back(it->path());
  }
  // remove() deletes a file, or a folder only when it is empty.
  for (const auto& p : doomed) fs::remove(p, ec);
}

}  // namespace ondrafel::storage
