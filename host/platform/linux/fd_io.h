// Small helpers on file descriptors, shared by the Linux files of the platform layer.
#pragma once

#include <unistd.h>

#include <cerrno>
#include <string_view>

namespace ondrafel::platform {

// Writes every byte, retrying on interruption; 0 on success, else the errno of the failed write.
inline int writeAll(int fd, std::string_view bytes) {
  size_t off = 0;
  while (off < bytes.size()) {
    ssize_t n = ::write(fd, bytes.data() + off, bytes.size() - off);
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    off += static_cast<size_t>(n);
  }
  return 0;
}

}  // namespace ondrafel::platform
