/*
 * Turns the arguments after the program name into Options and picks out the document paths:
 * parseCommandLine sorts each argument into a flag, a port or the rest, and pdfArgs later filters
 * that rest and cleans each path through storage::cleanPath.
 */
#include "app/cmdline.h"

#include <charconv>

#include "storage/names.h"

namespace ondrafel {

std::optional<int> parsePortValue(std::string_view text) {
  size_t i = 0;
  bool negative = false;
  // The sign is taken off here so that only digits reach from_chars, which accepts no '+': "+8080"
  // reads as 8080 and "-5" as -5.
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  size_t digitsEnd = i;
  while (digitsEnd < text.size() && text[digitsEnd] >= '0' && text[digitsEnd] <= '9') ++digitsEnd;
  if (digitsEnd == i) return std::nullopt;
  int value = 0;
  auto [p, ec] = std::from_chars(text.data() + i, text.data() + digitsEnd, value);
  if (ec != std::errc{}) return std::nullopt;
  return negative ? -value : value;
}

Options parseCommandLine(const std::vector<std::string>& args) {
  Options o;
  for (const auto& a : args) {
    if (a == "-nobrowser" || a == "--nobrowser") {
      o.noBrowser = true;
    } else if (a.starts_with("--port=")) {
      // A value with no leading digit leaves the default port; "8080abc" still gives 8080.
      if (auto p = parsePortValue(std::string_view(a).substr(7))) o.port = *p;
    } else {
      o.rest.push_back(a);
    }
  }
  return o;
}

std::vector<std::string> pdfArgs(const std::vector<std::string>& args) {
  std::vector<std::string> out;
  for (const auto& a : args) {
    if (!a.empty() && a.front() == '-') continue;
    out.push_back(storage::cleanPath(a));
  }
  return out;
}

}  // namespace ondrafel
