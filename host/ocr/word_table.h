// The recognition answer the page reads, made from the engine's word table. Pure: text in, text out.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace ondrafel::ocr {

// {"lines":[{"words":[{"t":…,"x0":…,"y0":…,"x1":…,"y1":…},…]},…]}, without spaces or a final line
// feed: the engine's lines in its order, each with its words in order, boxes in pixels of the picture.
// Rows that are not words, words without text and malformed rows are left out, and so is a line left
// without words; nothing recognised gives {"lines":[]}.
std::string answerFromWordTable(std::string_view tsv);

// A number with at most two decimals and no trailing zeros, '.' as separator: 12, 12.5, 12.35.
std::string formatNumber(double v);

// The text as a JSON string: backslash and quote escaped, every character U+0000–U+001F,
// U+007F–U+009F, U+2028 and U+2029 replaced by a space, bytes that are not UTF-8 by U+FFFD.
std::string jsonString(std::string_view text);

// The engine language for the page's language ("en" → "eng", anything else → "fra"), falling back
// to the other of the two when only that one is installed; nullopt when neither is.
std::optional<std::string> engineLanguage(const std::string& pageLang,
                                          const std::vector<std::string>& installed);

}  // namespace ondrafel::ocr
