// The host's shared state: the document tokens, the queue of handed-over documents and the
// heartbeats, all guarded by one lock, and the context every handler receives.
#pragma once

#include <chrono>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "storage/dirs.h"

namespace ondrafel {

using Clock = std::chrono::steady_clock;

struct Queued {
  std::string token;
  std::string name;
};

struct HostState {
  // Guards every field below and every read or write of the recent-list file. Never held across a
  // dialog, a child process or the sending or receiving of a body.
  std::mutex stateMu;
  std::map<std::string, std::string> tokenPaths;  // token → file the page may read and write
  std::vector<Queued> pending;                    // handed over, not yet given to the page
  std::map<std::string, Clock::time_point> heartbeats;
  bool sawHeartbeat = false;
};

struct AppCtx {
  storage::Dirs dirs;
  HostState state;
  int serverPort = 0;
};

// 12 random bytes as 24 lower-case hexadecimal digits; empty if the random source failed.
std::string makeToken();
// True when the text has the form of a token.
bool isTokenForm(const std::string& s);
// Queues an existing .pdf file for the page's next heartbeat, gives it a token and records it in the
// recent list. Anything else (missing, a folder, another extension) is dropped without a word.
void enqueue(AppCtx& ctx, const std::string& path);

}  // namespace ondrafel
