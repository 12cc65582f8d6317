// Text recognition of a page picture for the page: the engine run on a private copy of the picture,
// its words turned into the answer of /api/ocr.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

#include "common/result.h"

namespace ondrafel::ocr {

// How long one recognition may run: 120 s, or ONDRAFEL_OCR_LIMIT_MS milliseconds when that is set
// to a positive number (for tests).
std::chrono::milliseconds recognitionLimit();

// True when the engine is installed with French or English.
bool ocrAvailable();

// Recognises the JPEG picture with the language "fr" or "en" and returns the answer JSON. The error
// text is "OCR : <what went wrong> : <the engine's error output>". The picture's temporary copy is
// removed before returning, in every case.
Result<std::string> nativeOCR(std::string_view jpeg, const std::string& lang);

}  // namespace ondrafel::ocr
