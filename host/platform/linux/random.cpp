/*
 * Fills the buffer from getrandom, looping because one call may return fewer bytes than asked or
 * be interrupted by a signal.
 */
#include <sys/random.h>

#include <cerrno>

#include "platform/platform.h"

namespace ondrafel::platform {

bool secureRandom(uint8_t* out, size_t n) {
  size_t got = 0;
  while (got < n) {
    ssize_t r = ::getrandom(out + got, n - got, 0);
    if (r < 0) {
      if (errno == EINTR) continue;
      return false;
    }
    got += static_cast<size_t>(r);
  }
  return true;
}

}  // namespace ondrafel::platform
