/*
 * Builds the attachment file name from the page's name: trimmed strips both ends, backslashes
 * become slashes so baseOf can take the last element, then unsafe characters are replaced and
 * ".pdf" ensured; subjectOf strips the last extension again for the subject line.
 */
#include "mail/attachment.h"

#include <algorithm>
#include <cctype>
#include <cstring>

namespace ondrafel::mail {

static std::string trimmed(const std::string& s) {
  auto space = [](unsigned char c) { return std::isspace(c) != 0; };
  auto b = std::find_if_not(s.begin(), s.end(), space);
  auto e = std::find_if_not(s.rbegin(), s.rend(), space).base();
  return b < e ? std::string(b, e) : std::string();
}

// The last element of a slash-separated path: trailing slashes ignored, "." for nothing, "/" for
// only slashes.
static std::string baseOf(std::string s) {
  if (s.empty()) return ".";
  while (s.size() > 1 && s.back() == '/') s.pop_back();
  // "///" is cut down to "/" above and returned whole; the loop in attachName then turns it into
  // "-", giving "-.pdf".
  if (s == "/") return s;
  size_t slash = s.rfind('/');
  return slash == std::string::npos ? s : s.substr(slash + 1);
}

std::string attachName(const std::string& name) {
  std::string s = trimmed(name);
  std::replace(s.begin(), s.end(), '\\', '/');
  s = baseOf(s);
  for (char& c : s) {
    if (static_cast<unsigned char>(c) < 32 || std::strchr("<>:\"/\\|?*", c)) c = '-';
  }
  // An empty or all-space name reaches here as "." from baseOf, so it ends as "document.pdf".
  if (s.empty() || s == ".") s = "document";
  std::string lower = s;
  std::transform(lower.begin(), lower.end(), lower.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  if (lower.size() < 4 || lower.compare(lower.size() - 4, 4, ".pdf") != 0) s += ".pdf";
  return s;
}

std::string subjectOf(const std::string& attachName) {
  size_t dot = attachName.rfind('.');
  return dot == std::string::npos ? attachName : attachName.substr(0, dot);
}

}  // namespace ondrafel::mail
