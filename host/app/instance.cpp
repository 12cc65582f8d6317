/*
 * Talks to a host already listening on the loopback port over HTTP: pingExisting checks that the
 * answer comes from this application before sendToExisting posts the documents to it, and
 * limitClient bounds each client's connect, read and write time.
 */
#include "app/instance.h"

#include <httplib.h>

#include <nlohmann/json.hpp>

namespace ondrafel {

static void limitClient(httplib::Client& cli, std::chrono::milliseconds limit) {
  cli.set_connection_timeout(limit);
  cli.set_read_timeout(limit);
  cli.set_write_timeout(limit);
}

bool pingExisting(int port) {
  httplib::Client cli("127.0.0.1", port);
  limitClient(cli, std::chrono::milliseconds(1500));
  auto res = cli.Get("/api/ping");
  if (!res) return false;
  auto j = nlohmann::json::parse(res->body, nullptr, false);
  if (j.is_discarded() || !j.is_object()) return false;
  // Every value must be a string, so the get<std::string> below cannot throw on an unexpected
  // answer.
  for (const auto& [k, v] : j.items())
    if (!v.is_string()) return false;
  auto app = j.find("app");
  return app != j.end() && app->get<std::string>() == "Ondrafel";
}

void sendToExisting(int port, const std::vector<std::string>& paths) {
  httplib::Client cli("127.0.0.1", port);
  limitClient(cli, std::chrono::milliseconds(3000));
  // An empty list is sent as JSON null rather than an empty array.
  nlohmann::json body = paths.empty() ? nlohmann::json(nullptr) : nlohmann::json(paths);
  httplib::Headers headers = {{"X-Ondrafel", "1"}};
  // Paths on Linux may hold bytes that are not UTF-8; they travel with U+FFFD and then match nothing.
  cli.Post("/api/open", headers, body.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace),
           "");
}

}  // namespace ondrafel
