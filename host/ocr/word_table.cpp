/*
 * Turns the engine's tab-separated word table into the /api/ocr answer JSON: answerFromWordTable
 * reads each row through parseWordRow, groups consecutive words sharing page, block, paragraph and
 * line into one line object, and writes text with jsonString and coordinates with formatNumber.
 * engineLanguage picks the engine language code from the page's language and the installed list.
 */
#include "ocr/word_table.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <tuple>

namespace ondrafel::ocr {

std::string formatNumber(double v) {
  // Two decimals with trailing zeros dropped: 3.14159 gives "3.14", 2.5 gives "2.5", 7.0 gives
  // "7".
  double r = std::round(v * 100) / 100;
  if (r == 0) r = 0;  // no "-0"
  char buf[64];
  auto [end, ec] = std::to_chars(buf, buf + sizeof buf, r, std::chars_format::fixed, 2);
  if (ec != std::errc{}) return "0";
  std::string s(buf, end);
  while (s.back() == '0') s.pop_back();
  if (s.back() == '.') s.pop_back();
  return s;
}

// Length of the UTF-8 sequence at s[i] and its code point; 0 when the bytes are not UTF-8.
static size_t decodeUtf8(std::string_view s, size_t i, char32_t& cp) {
  unsigned char c = static_cast<unsigned char>(s[i]);
  size_t len = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 0;
  if (len == 0 || i + len > s.size()) return 0;
  cp = len == 1 ? c : c & (0x7f >> len);
  for (size_t k = 1; k < len; ++k) {
    unsigned char cc = static_cast<unsigned char>(s[i + k]);
    if ((cc >> 6) != 2) return 0;
    cp = (cp << 6) | (cc & 0x3f);
  }
  // The smallest code point for each length refuses overlong forms: C0 80 decodes to 0, below
  // 0x80, and is refused; surrogates and values past U+10FFFF are refused too.
  static const char32_t kMin[] = {0, 0, 0x80, 0x800, 0x10000};
  if (cp < kMin[len] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff)) return 0;
  return len;
}

std::string jsonString(std::string_view text) {
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    char32_t cp = 0;
    size_t len = decodeUtf8(text, i, cp);
    // Each undecodable byte becomes one U+FFFD, and decoding resumes at the next byte.
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      ++i;
      continue;
    }
    // Controls, C1 characters, U+2028 and U+2029 become a space, so only the quote and backslash
    // need escapes.
    if (cp < 0x20 || (cp >= 0x7f && cp <= 0x9f) || cp == 0x2028 || cp == 0x2029) {
      out += ' ';
    } else if (cp == '"') {
      out += "\\\"";
    } else if (cp == '\\') {
      out += "\\\\";
    } else {
      out.append(text.substr(i, len));
    }
    i += len;
  }
  return out + "\"";
}

namespace {

struct Word {
  std::tuple<long, long, long, long> line;  // page, block, paragraph, line
  std::string_view text;
  double left, top, width, height;
};

bool parseNumber(std::string_view s, double& v) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc{} && end == s.data() + s.size() && std::isfinite(v);
}

bool parseInt(std::string_view s, long& v) {
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
  return ec == std::errc{} && end == s.data() + s.size();
}

// One row of the table when it is a word: 11 tab-separated columns, then the text (which is the
// whole rest of the row).
std::optional<Word> parseWordRow(std::string_view row) {
  std::string_view cols[11];
  for (auto& col : cols) {
    size_t tab = row.find('\t');
    if (tab == std::string_view::npos) return std::nullopt;
    col = row.substr(0, tab);
    row.remove_prefix(tab + 1);
  }
  // Only rows whose first column is "5" are kept, and rows with empty text are dropped; columns 5
  // and 10 are never read.
  if (cols[0] != "5" || row.empty()) return std::nullopt;
  Word w{};
  long page, block, par, line;
  if (!parseInt(cols[1], page) || !parseInt(cols[2], block) || !parseInt(cols[3], par) ||
      !parseInt(cols[4], line))
    return std::nullopt;
  if (!parseNumber(cols[6], w.left) || !parseNumber(cols[7], w.top) || !parseNumber(cols[8], w.width) ||
      !parseNumber(cols[9], w.height))
    return std::nullopt;
  w.line = {page, block, par, line};
  w.text = row;
  return w;
}

}  // namespace

std::string answerFromWordTable(std::string_view tsv) {
  std::string out = "{\"lines\":[";
  bool anyLine = false, lineOpen = false;
  std::tuple<long, long, long, long> current{};
  while (!tsv.empty()) {
    size_t nl = tsv.find('\n');
    std::string_view row = tsv.substr(0, nl);
    tsv.remove_prefix(nl == std::string_view::npos ? tsv.size() : nl + 1);
    if (!row.empty() && row.back() == '\r') row.remove_suffix(1);
    auto w = parseWordRow(row);
    if (!w) continue;
    // A new line object opens whenever the tuple changes, so words are grouped only while they
    // come one after another.
    if (!lineOpen || w->line != current) {
      if (lineOpen) out += "]}";
      out += anyLine ? ",{\"words\":[" : "{\"words\":[";
      anyLine = lineOpen = true;
      current = w->line;
    } else {
      out += ',';
    }
    // Right and bottom edges are derived: left 10 with width 5.5 gives x1 "15.5".
    out += "{\"t\":" + jsonString(w->text) + ",\"x0\":" + formatNumber(w->left) +
           ",\"y0\":" + formatNumber(w->top) + ",\"x1\":" + formatNumber(w->left + w->width) +
           ",\"y1\":" + formatNumber(w->top + w->height) + "}";
  }
  if (lineOpen) out += "]}";
  // A table with no word rows gives {"lines":[]}.
  return out + "]}";
}

std::optional<std::string> engineLanguage(const std::string& pageLang,
                                          const std::vector<std::string>& installed) {
  auto has = [&](const char* l) {
    return std::find(installed.begin(), installed.end(), l) != installed.end();
  };
  // Any page language other than "en", including "fr" or an empty one, asks for French first, with
  // the other language as fallback: page "de" with only "eng" installed gives "eng".
  const char* wanted = pageLang == "en" ? "eng" : "fra";
  const char* other = pageLang == "en" ? "fra" : "eng";
  if (has(wanted)) return wanted;
  if (has(other)) return other;
  return std::nullopt;
}

}  // namespace ondrafel::ocr
