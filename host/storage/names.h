// Name and path rules shared by the endpoints. Pure functions: no file system access.
#pragma once

#include <filesystem>
#include <string>

namespace ondrafel::storage {

// The path made absolute (against the current folder) and lexically cleaned, without a trailing
// separator. Falls back to the path as given when it cannot be made absolute.
std::string cleanPath(const std::string& path);
// The last element of a path ("/a/b.pdf" → "b.pdf"); trailing separators are ignored.
std::string lastElement(const std::string& path);
// The extension from the last '.' after the last '/' or '\', lower-cased; empty when there is none.
std::string extensionOf(const std::string& name);
// Backslashes become slashes and only the last element remains.
std::string lastElementOfAnyPath(const std::string& name);
// A font file name the host may store: a plain name not starting with '.', ending in .ttf or .otf
// (any case). Returns the accepted name, or an empty string.
std::string safeName(const std::string& name);
// The file name under which a dropped document is stored, or an empty string when unusable.
std::string stashName(const std::string& name);

}  // namespace ondrafel::storage
