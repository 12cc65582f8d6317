// A private temporary folder removed with its content at the end of the test.
#pragma once

#include <filesystem>
#include <string>

namespace testsupport {

struct TempDir {
  std::filesystem::path path;
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  std::filesystem::path operator/(const std::string& name) const { return path / name; }
};

// Writes the bytes to the file, creating folders as needed.
void writeFile(const std::filesystem::path& path, const std::string& bytes);
// The whole file, or an empty string.
std::string readFile(const std::filesystem::path& path);
// A tiny but well-formed one-page PDF.
std::string tinyPdf();

}  // namespace testsupport
