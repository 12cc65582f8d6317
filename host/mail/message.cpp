/*
 * Assembles the .eml text: buildMessage writes the headers, with the subject from
 * subjectOf(attachName) passed through encodeSubject, an empty text part and the PDF through
 * base64Lines, separating parts with a boundary the caller takes from makeBoundary.
 */
#include "mail/message.h"

#include <algorithm>
#include <cstdint>

#include "mail/attachment.h"
#include "platform/platform.h"

namespace ondrafel::mail {

static std::string base64(std::string_view in) {
  static const char* abc = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  std::string out;
  out.reserve((in.size() + 2) / 3 * 4);
  size_t i = 0;
  for (; i + 3 <= in.size(); i += 3) {
    uint32_t n = (uint8_t(in[i]) << 16) | (uint8_t(in[i + 1]) << 8) | uint8_t(in[i + 2]);
    out += abc[n >> 18];
    out += abc[(n >> 12) & 63];
    out += abc[(n >> 6) & 63];
    out += abc[n & 63];
  }
  // One or two bytes left over: one gives two characters and "==", two give three characters and
  // "=".
  if (size_t rest = in.size() - i) {
    uint32_t n = uint8_t(in[i]) << 16;
    if (rest == 2) n |= uint8_t(in[i + 1]) << 8;
    out += abc[n >> 18];
    out += abc[(n >> 12) & 63];
    out += rest == 2 ? abc[(n >> 6) & 63] : '=';
    out += '=';
  }
  return out;
}

std::string encodeSubject(std::string_view subject) {
  bool plain = std::all_of(subject.begin(), subject.end(),
                           [](unsigned char c) { return c == '\t' || (c >= 0x20 && c < 0x7f); });
  if (plain) return std::string(subject);
  // 45 bytes make 60 base64 characters: with "=?UTF-8?b?" and "?=" a word stays within 75.
  constexpr size_t kPiece = 45;
  std::string out;
  size_t i = 0;
  while (i < subject.size()) {
    // The end > i + 1 guard below keeps at least one byte in each word, so a run of continuation
    // bytes cannot stall the loop.
    size_t end = std::min(i + kPiece, subject.size());
    // Never cut inside a character: step back over continuation bytes.
    while (end < subject.size() && end > i + 1 && (uint8_t(subject[end]) & 0xc0) == 0x80) --end;
    if (!out.empty()) out += ' ';
    out += "=?UTF-8?b?" + base64(subject.substr(i, end - i)) + "?=";
    i = end;
  }
  return out;
}

std::string base64Lines(std::string_view bytes) {
  std::string b = base64(bytes);
  std::string out;
  out.reserve(b.size() + b.size() / 76 * 2 + 2);
  // A 100-byte input gives 136 characters, written as lines of 76 and 60, each ending in CR LF.
  for (size_t i = 0; i < b.size(); i += 76) {
    out.append(b, i, 76);
    out += "\r\n";
  }
  return out;
}

std::string makeBoundary() {
  uint8_t raw[12];
  // An empty result is the failure signal that sendEmailEml tests for.
  if (!platform::secureRandom(raw, sizeof raw)) return "";
  static const char* hex = "0123456789abcdef";
  std::string b = "----Ondrafel";
  for (uint8_t c : raw) {
    b += hex[c >> 4];
    b += hex[c & 15];
  }
  return b;
}

std::string buildMessage(const std::string& attachName, std::string_view pdf, const std::string& boundary) {
  const char* crlf = "\r\n";
  std::string m;
  // An estimate of the base64 growth and line ends plus room for the headers; it only spares
  // reallocations.
  m.reserve(pdf.size() * 4 / 3 + pdf.size() / 38 + 1024);
  m += "MIME-Version: 1.0\r\n";
  m += "Subject: " + encodeSubject(subjectOf(attachName)) + crlf;
  m += "Content-Type: multipart/mixed; boundary=\"" + boundary + "\"" + crlf;
  m += crlf;
  m += "--" + boundary + crlf;
  m += "Content-Type: text/plain; charset=utf-8\r\n";
  // The first CR LF ends the text part's header; the second is its empty body.
  m += crlf;
  m += crlf;
  m += "--" + boundary + crlf;
  m += "Content-Type: application/pdf; name=\"" + attachName + "\"" + crlf;
  m += "Content-Transfer-Encoding: base64\r\n";
  m += "Content-Disposition: attachment; filename=\"" + attachName + "\"" + crlf;
  m += crlf;
  m += base64Lines(pdf);
  m += "--" + boundary + "--" + crlf;
  return m;
}

}  // namespace ondrafel::mail
