// Percent-decoding of URL parts.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace ondrafel {

// One round of percent-decoding ('+' stays '+'); nullopt when a '%' is not followed by two
// hexadecimal digits.
std::optional<std::string> percentDecode(std::string_view s);
// Percent-encodes every byte outside the unreserved set (letters, digits, "-._~") and `keep`.
std::string percentEncode(std::string_view s, std::string_view keep = "");

}  // namespace ondrafel
