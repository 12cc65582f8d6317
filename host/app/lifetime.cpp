/*
 * Decides when the host process ends: runLifetimeLoop wakes every pass, drops silent pages from
 * the shared heartbeat map under stateMu, and asks shouldEnd whether to return.
 */
#include "app/lifetime.h"

#include <thread>

namespace ondrafel {

size_t sweepHeartbeats(std::map<std::string, Clock::time_point>& beats, Clock::time_point now,
                       std::chrono::milliseconds maxSilence) {
  // Strictly older: with maxSilence 12000 ms, a beat exactly 12000 ms old is kept.
  std::erase_if(beats, [&](const auto& kv) { return now - kv.second > maxSilence; });
  return beats.size();
}

bool shouldEnd(const LifetimeConfig& cfg, bool sawHeartbeat, size_t clients,
               Clock::duration sinceStart) {
  if (cfg.noBrowser) return false;
  // Once a page has sent a heartbeat, only its departure ends the process; noPageLimit no longer
  // counts.
  if (sawHeartbeat) return clients == 0;
  return sinceStart > cfg.noPageLimit;
}

void runLifetimeLoop(AppCtx& ctx, const LifetimeConfig& cfg) {
  const auto start = Clock::now();
  for (;;) {
    std::this_thread::sleep_for(cfg.pass);
    size_t clients;
    bool saw;
    {
      std::lock_guard lock(ctx.state.stateMu);
      clients = sweepHeartbeats(ctx.state.heartbeats, Clock::now(), cfg.maxSilence);
      saw = ctx.state.sawHeartbeat;
    }
    if (shouldEnd(cfg, saw, clients, Clock::now() - start)) return;
  }
}

}  // namespace ondrafel
