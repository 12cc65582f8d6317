/*
 * Gives each handed-over PDF a random 24-digit hexadecimal token, maps the token to the file's
 * cleaned path, queues it for the page and moves it to the top of the recent list. enqueue checks
 * the file and draws the token before it takes stateMu, then holds the lock across the recent-list
 * update that addRecentLocked expects.
 */
#include "server/state.h"

#include <array>
#include <filesystem>
#include <system_error>

#include "platform/platform.h"
#include "storage/names.h"
#include "storage/recent.h"

namespace ondrafel {

std::string makeToken() {
  std::array<uint8_t, 12> raw{};
  if (!platform::secureRandom(raw.data(), raw.size())) return "";
  static const char* hex = "0123456789abcdef";
  std::string t;
  for (uint8_t b : raw) {
    // Each byte gives two digits, high half first: 0x3c becomes "3c", so 12 bytes make 24
    // characters.
    t.push_back(hex[b >> 4]);
    t.push_back(hex[b & 15]);
  }
  return t;
}

bool isTokenForm(const std::string& s) {
  if (s.size() != 24) return false;
  for (char c : s)
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  return true;
}

void enqueue(AppCtx& ctx, const std::string& path) {
  std::error_code ec;
  auto st = std::filesystem::status(path, ec);
  if (ec || !std::filesystem::exists(st) || std::filesystem::is_directory(st)) return;
  if (storage::extensionOf(path) != ".pdf") return;
  std::string abs = storage::cleanPath(path);
  std::string token = makeToken();
  if (token.empty()) return;
  // The file check, path cleanup and token draw stay outside the lock, so only the map, the queue
  // and the recent-list file are updated under it.
  std::lock_guard lock(ctx.state.stateMu);
  ctx.state.tokenPaths[token] = abs;
  ctx.state.pending.push_back({token, storage::lastElement(abs)});
  storage::addRecentLocked(ctx.dirs, abs);
}

}  // namespace ondrafel
