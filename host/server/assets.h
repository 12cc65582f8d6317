// The page's files, compiled into the executable, and the way they are served.
#pragma once

#include <httplib.h>

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ondrafel::assets {

// The embedded file at the relative path ("index.html", "lib/pdf.min.mjs"), or nullopt.
std::optional<std::string_view> find(std::string_view relPath);
// Every embedded path, sorted.
std::vector<std::string_view> names();
// The Content-Type for a name by its extension, or nullopt for an unlisted one.
std::optional<std::string_view> mimeTypeFor(std::string_view name);
// True for a clean relative path: no empty element, no "." or "..", no trailing slash.
bool validRelPath(std::string_view rel);
// 200 with the bytes, the media type of the name and Cache-Control "no-cache". The bytes must
// outlive the answer (embedded data does).
void serveBytes(httplib::Response& res, std::string_view name, std::string_view bytes);

}  // namespace ondrafel::assets
