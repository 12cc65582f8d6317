// When the host ends in browser and headless modes: when the page's heartbeats stop.
#pragma once

#include <chrono>
#include <map>
#include <string>

#include "server/state.h"

namespace ondrafel {

struct LifetimeConfig {
  bool noBrowser = false;
  std::chrono::milliseconds pass{2000};      // sleep between two sweeps
  std::chrono::milliseconds maxSilence{12000};  // a page not heard from for longer has gone
  std::chrono::milliseconds noPageLimit{120000};  // end when no page ever came
};

// Removes the clients whose last heartbeat is strictly older than maxSilence; returns how many remain.
size_t sweepHeartbeats(std::map<std::string, Clock::time_point>& beats, Clock::time_point now,
                       std::chrono::milliseconds maxSilence);
// True when the process should end after a sweep.
bool shouldEnd(const LifetimeConfig& cfg, bool sawHeartbeat, size_t clients,
               Clock::duration sinceStart);
// Sweeps every pass and returns when the process should end; never returns with noBrowser.
void runLifetimeLoop(AppCtx& ctx, const LifetimeConfig& cfg);

}  // namespace ondrafel
