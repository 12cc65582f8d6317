/*
 * Pure string rules for paths and file names. cleanPath and lastElement split only on '/'.
 * lastElementOfAnyPath first turns backslashes into slashes, so a name sent from another system
 * reduces to its last element. safeName and stashName build on it and return an empty string to
 * refuse a name.
 */
#include "storage/names.h"

#include <algorithm>
#include <system_error>

namespace ondrafel::storage {

namespace fs = std::filesystem;

std::string cleanPath(const std::string& path) {
  std::error_code ec;
  fs::path abs = fs::absolute(fs::path(path), ec);
  if (ec) return path;
  std::string s = abs.lexically_normal().string();
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  return s;
}

std::string lastElement(const std::string& path) {
  std::string s = path;
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  size_t slash = s.rfind('/');
  return slash == std::string::npos ? s : s.substr(slash + 1);
}

std::string extensionOf(const std::string& name) {
  size_t sep = name.find_last_of("/\\");
  size_t dot = name.rfind('.');
  // A dot before the last separator belongs to a folder, so "/x.d/file" has no extension, while
  // "a.PDF" gives ".pdf".
  if (dot == std::string::npos || (sep != std::string::npos && dot < sep)) return "";
  std::string ext = name.substr(dot);
  std::transform(ext.begin(), ext.end(), ext.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return ext;
}

std::string lastElementOfAnyPath(const std::string& name) {
  std::string s = name;
  std::replace(s.begin(), s.end(), '\\', '/');
  // lastElement("/") would return an empty string, so "/" is passed back as it is for callers to
  // refuse.
  if (s.empty() || s == "/") return s;
  return lastElement(s);
}

static bool hasControlOrNul(const std::string& s) {
  // Bytes below 0x20 and DEL count as control bytes; bytes above 0x7f, such as parts of UTF-8
  // letters, pass.
  return std::any_of(s.begin(), s.end(), [](unsigned char c) { return c < 0x20 || c == 0x7f; });
}

std::string safeName(const std::string& name) {
  std::string base = lastElementOfAnyPath(name);
  // The leading-dot test refuses hidden names and ".." alike: ".x.ttf" gives "".
  if (base.empty() || base == "." || base == "/" || base.front() == '.') return "";
  if (hasControlOrNul(base)) return "";
  std::string ext = extensionOf(base);
  if (ext != ".ttf" && ext != ".otf") return "";
  return base;
}

std::string stashName(const std::string& name) {
  std::string base = lastElementOfAnyPath(name);
  // ".." would name the folder above the dropped copies.
  if (base.empty() || base == "." || base == "/" || base == ".." || hasControlOrNul(base)) return "";
  return base;
}

}  // namespace ondrafel::storage
