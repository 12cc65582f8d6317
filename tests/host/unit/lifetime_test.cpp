/*
 * Checks when silent pages are forgotten and when the app decides to end.
 */
#include "app/lifetime.h"

#include <gtest/gtest.h>

using namespace ondrafel;
using namespace std::chrono_literals;

TEST(Lifetime, SweepForgetsPagesSilentForMoreThanTwelveSeconds) {
  auto now = Clock::now();
  std::map<std::string, Clock::time_point> beats = {
      {"old", now - 12001ms}, {"edge", now - 12000ms}, {"fresh", now - 1s}};
  // Only old is silent for more than 12000 ms, so two of the three entries remain, and that count
  // is returned.
  EXPECT_EQ(sweepHeartbeats(beats, now, 12000ms), 2u);
  EXPECT_FALSE(beats.count("old"));
  EXPECT_TRUE(beats.count("edge"));  // strictly older only
}

TEST(Lifetime, WhenToEnd) {
  LifetimeConfig browser;
  LifetimeConfig headless;
  headless.noBrowser = true;
  // Headless never ends. Otherwise, with the flag true and no pages it ends by 5 s, and with the
  // flag false it waits until past 120 s.
  EXPECT_FALSE(shouldEnd(headless, true, 0, 1h));
  EXPECT_FALSE(shouldEnd(headless, false, 0, 1h));
  EXPECT_TRUE(shouldEnd(browser, true, 0, 5s));
  EXPECT_FALSE(shouldEnd(browser, true, 1, 5s));
  EXPECT_FALSE(shouldEnd(browser, false, 0, 120s));
  EXPECT_TRUE(shouldEnd(browser, false, 0, 121s));
}
