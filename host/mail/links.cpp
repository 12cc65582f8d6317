/*
 * Checks a link before it goes to the desktop: checkedLink trims ASCII white space, refuses text
 * that cleanText rejects, then accepts http and https only when hasHost finds a host, and mailto
 * only when asksForAttachment finds no attach parameter. The scheme is matched on a lower-cased
 * copy, but the link is returned in its own case.
 */
#include "mail/links.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <string_view>

#include "common/percent.h"

namespace ondrafel::mail {

static std::string lower(std::string_view s) {
  std::string out(s);
  std::transform(out.begin(), out.end(), out.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return out;
}

static bool startsWith(std::string_view s, std::string_view prefix) {
  return s.size() >= prefix.size() && s.substr(0, prefix.size()) == prefix;
}

// False for bytes that are not UTF-8 and for any space or control character, ASCII or not: the
// handler must see the address exactly as the user does.
static bool cleanText(std::string_view s) {
  for (size_t i = 0; i < s.size();) {
    uint8_t c = static_cast<uint8_t>(s[i]);
    // The lead byte gives the length: 0xxxxxxx is 1, 110xxxxx 2, 1110xxxx 3, 11110xxx 4; anything
    // else, such as a stray continuation byte, gives 0 and refuses the text.
    size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
    if (len == 0 || i + len > s.size()) return false;
    // The mask keeps the lead byte's payload bits: for length 2, 0x7f >> 2 is 0x1f, the low five
    // bits.
    char32_t cp = len == 1 ? c : c & (0x7f >> len);
    for (size_t k = 1; k < len; ++k) {
      uint8_t cc = static_cast<uint8_t>(s[i + k]);
      if ((cc >> 6) != 2) return false;
      cp = (cp << 6) | (cc & 0x3f);
    }
    bool space = cp <= 0x20 || (cp >= 0x7f && cp <= 0xa0) || cp == 0x1680 || (cp >= 0x2000 && cp <= 0x200b) ||
                 cp == 0x2028 || cp == 0x2029 || cp == 0x202f || cp == 0x205f || cp == 0x3000 || cp == 0xfeff;
    if (space) return false;
    i += len;
  }
  return true;
}


static bool hasHost(std::string_view rest) {
  std::string_view authority = rest.substr(0, rest.find_first_of("/?#"));
  size_t at = authority.rfind('@');
  std::string_view host = at == std::string_view::npos ? authority : authority.substr(at + 1);
  // A bracketed host needs a closing ']' and something more, so "[]" is refused.
  if (!host.empty() && host.front() == '[')
    return host.find(']') != std::string_view::npos && host.size() > 2;
  return !host.substr(0, host.find(':')).empty();
}

static bool asksForAttachment(std::string_view mailto) {
  size_t q = mailto.find('?');
  if (q == std::string_view::npos) return false;
  std::string_view query = mailto.substr(q + 1);
  query = query.substr(0, query.find('#'));
  while (true) {
    size_t amp = query.find('&');
    std::string_view param = query.substr(0, amp);
    // Only the name before '=' is decoded and lower-cased, so "ATTACH=x" and "%61ttach=x" are both
    // caught.
    auto name = percentDecode(param.substr(0, param.find('=')));
    // A name that cannot be decoded cannot be told apart from "attach": refused.
    if (!name) return true;
    std::string n = lower(*name);
    if (n == "attach" || n == "attachment") return true;
    if (amp == std::string_view::npos) return false;
    query.remove_prefix(amp + 1);
  }
}

std::optional<std::string> checkedLink(const std::string& text) {
  auto space = [](unsigned char c) { return std::isspace(c) != 0; };
  auto b = std::find_if_not(text.begin(), text.end(), space);
  auto e = std::find_if_not(text.rbegin(), text.rend(), space).base();
  std::string link = b < e ? std::string(b, e) : std::string();
  if (!cleanText(link)) return std::nullopt;
  std::string low = lower(link);
  if (startsWith(low, "http://"))
    return hasHost(std::string_view(link).substr(7)) ? std::optional(link) : std::nullopt;
  if (startsWith(low, "https://"))
    return hasHost(std::string_view(link).substr(8)) ? std::optional(link) : std::nullopt;
  if (startsWith(low, "mailto:")) return asksForAttachment(link) ? std::nullopt : std::optional(link);
  return std::nullopt;
}

}  // namespace ondrafel::mail
