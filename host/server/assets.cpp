/*
 * Serves the page's files from a table the build embeds in the executable. A name-to-bytes index
 * built on first use answers find and names, and mimeTypeFor picks a Content-Type from the file
 * extension. validRelPath screens request paths, and serveBytes streams the bytes into an httplib
 * response.
 */
#include "server/assets.h"

#include <algorithm>
#include <cstdint>
#include <unordered_map>

#include "storage/names.h"

// The table the build generates (cmake/EmbedAssets.cmake).
struct EmbeddedAsset {
  const char* name;
  const char* data;
  uint64_t size;
};
extern "C" const EmbeddedAsset ondrafel_asset_table[];
extern "C" const uint64_t ondrafel_asset_count;

namespace ondrafel::assets {

static const std::unordered_map<std::string_view, std::string_view>& index() {
  // The map is built once through static initialisation and is never deleted, so it stays valid
  // during exit. Keys and values view the embedded data without copying, and a repeated name keeps
  // its last entry.
  static const auto* map = [] {
    auto* m = new std::unordered_map<std::string_view, std::string_view>();
    for (uint64_t i = 0; i < ondrafel_asset_count; ++i) {
      const auto& a = ondrafel_asset_table[i];
      (*m)[a.name] = std::string_view(a.data, a.size);
    }
    return m;
  }();
  return *map;
}

std::optional<std::string_view> find(std::string_view relPath) {
  auto it = index().find(relPath);
  if (it == index().end()) return std::nullopt;
  return it->second;
}

std::vector<std::string_view> names() {
  std::vector<std::string_view> out;
  for (const auto& [k, v] : index()) out.push_back(k);
  std::sort(out.begin(), out.end());
  return out;
}

std::optional<std::string_view> mimeTypeFor(std::string_view name) {
  static const std::unordered_map<std::string, std::string_view> types = {
      {".html", "text/html; charset=utf-8"},
      {".js", "text/javascript; charset=utf-8"},
      {".mjs", "text/javascript; charset=utf-8"},
      {".css", "text/css; charset=utf-8"},
      {".json", "application/json"},
      {".svg", "image/svg+xml"},
      {".png", "image/png"},
      {".ico", "image/x-icon"},
      {".map", "application/json"},
      {".wasm", "application/wasm"},
      {".bcmap", "application/octet-stream"},
      {".pfb", "application/octet-stream"},
      {".ttf", "font/ttf"},
  };
  // Any extension not listed gives nullopt; serveBytes then falls back to
  // application/octet-stream.
  auto it = types.find(storage::extensionOf(std::string(name)));
  if (it == types.end()) return std::nullopt;
  return it->second;
}

bool validRelPath(std::string_view rel) {
  if (rel.empty() || rel.ends_with('/')) return false;
  size_t start = 0;
  // Every element between slashes must be non-empty and not "." or "..": "/a", "a//b" and "a/../b"
  // are refused, while "js/app.js" passes.
  while (start <= rel.size()) {
    size_t end = rel.find('/', start);
    if (end == std::string_view::npos) end = rel.size();
    std::string_view el = rel.substr(start, end - start);
    if (el.empty() || el == "." || el == "..") return false;
    start = end + 1;
  }
  return true;
}

void serveBytes(httplib::Response& res, std::string_view name, std::string_view bytes) {
  res.status = 200;
  res.set_header("Cache-Control", "no-cache");
  auto type = mimeTypeFor(name);
  // Sent straight from the embedded data: no copy per request.
  res.set_content_provider(
      bytes.size(), type ? std::string(*type) : "application/octet-stream",
      [bytes](size_t offset, size_t length, httplib::DataSink& sink) {
        return sink.write(bytes.data() + offset, length);
      });
}

}  // namespace ondrafel::assets
