// Answer conventions shared by every endpoint: error texts, JSON answers and bounded body reads.
#pragma once

#include <httplib.h>

#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "common/result.h"

namespace ondrafel::http {

using ojson = nlohmann::ordered_json;

// What a handler may read of the request body: the streaming reader for methods that carry one.
struct Body {
  const httplib::Request& req;
  const httplib::ContentReader* reader;  // null for GET, HEAD and OPTIONS
};

// The body, read up to `limit` bytes. TooLarge when there is more (nothing past the limit is kept),
// Io when the read failed.
Result<std::string> readBody(const Body& body, size_t limit);

// An error answer: the text and one line feed, as plain text, never sniffed.
void sendError(httplib::Response& res, int status, std::string_view text);
// The error answer for a body that went past its limit.
void sendTooLarge(httplib::Response& res);
// The JSON text of an answer: `<`, `>` and `&` escaped as \u003c, \u003e, \u0026, one final line feed.
std::string jsonText(const ojson& value);
// A 200 JSON answer.
void sendJson(httplib::Response& res, const ojson& value);
// 204, no body.
void sendNoContent(httplib::Response& res);
// 200, empty body.
void sendEmptyOk(httplib::Response& res);
// The request's query parameter, first value; empty when absent.
std::string queryParam(const httplib::Request& req, const char* name);

}  // namespace ondrafel::http
