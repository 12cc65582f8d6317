// The e-mail message file (.eml) that carries a PDF to the mail program. Pure: bytes in, text out.
#pragma once

#include <string>
#include <string_view>

namespace ondrafel::mail {

// The subject as it goes into the header: unchanged when it holds only printable ASCII and tabs,
// else RFC 2047 encoded words "=?UTF-8?b?…?=" of at most 45 UTF-8 bytes each (never cutting a
// character), joined by single spaces.
std::string encodeSubject(std::string_view subject);

// The bytes in standard base64, cut into lines of 76 characters, each ended by CR LF.
std::string base64Lines(std::string_view bytes);

// "----Ondrafel" and 24 lower-case hexadecimal digits from the secure random source (36 characters);
// empty when that source fails.
std::string makeBoundary();

// The whole message, every line ended by CR LF: MIME header with the subject, an empty text part,
// then the PDF as a base64 attachment named `attachName`.
std::string buildMessage(const std::string& attachName, std::string_view pdf, const std::string& boundary);

}  // namespace ondrafel::mail
