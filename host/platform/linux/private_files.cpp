// Temporary and private files for the mail hand-off and recognition: always created fresh, never
// through a name someone else could have prepared.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <system_error>

#include "platform/platform.h"
#include "platform/linux/fd_io.h"

namespace ondrafel::platform {

static Error ioError(const fs::path& what, int e) {
  return err(ErrCode::Io, what.string() + ": " + std::strerror(e));
}

fs::path tempDir() {
  auto tmp = envVar("TMPDIR");
  // A relative TMPDIR is ignored, like an empty one.
  if (tmp && !tmp->empty() && fs::path(*tmp).is_absolute()) return *tmp;
  return "/tmp";
}

Result<fs::path> makeFreshPrivateDir(const fs::path& parent, const std::string& prefix) {
  // mkdir fails with EEXIST on a taken name, so a folder is only returned by the call that created
  // it. Up to 100 random numbers are tried; a prefix "x-" and the number 305419896 give
  // x-305419896.
  for (int attempt = 0; attempt < 100; ++attempt) {
    uint32_t n = 0;
    if (!secureRandom(reinterpret_cast<uint8_t*>(&n), sizeof n)) return err(ErrCode::Io, "no random source");
    fs::path dir = parent / (prefix + std::to_string(n));
    if (::mkdir(dir.c_str(), 0700) == 0) return dir;
    if (errno != EEXIST) return ioError(dir, errno);
  }
  return err(ErrCode::Io, (parent / prefix).string() + "*: no free name");
}

Status writeNewFile(const fs::path& path, std::string_view bytes, unsigned mode) {
  // O_EXCL with O_NOFOLLOW makes open fail on any existing file or link; the mode is further
  // reduced by the process umask.
  int fd =
      ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, static_cast<mode_t>(mode));
  if (fd < 0) return ioError(path, errno);
  // Unlinking on failure removes only a file this call created, since O_EXCL guaranteed it was
  // new.
  auto fail = [&](int e) {
    ::close(fd);
    ::unlink(path.c_str());
    return ioError(path, e);
  };
  if (int e = writeAll(fd, bytes)) return fail(e);
  if (::close(fd) != 0) {
    int e = errno;
    ::unlink(path.c_str());
    return ioError(path, e);
  }
  return Ok{};
}

Status removeFile(const fs::path& path) {
  // unlink refuses folders, so a folder's name yields an Io error.
  if (::unlink(path.c_str()) == 0) return Ok{};
  int e = errno;
  return err(e == ENOENT ? ErrCode::NotFound : ErrCode::Io, path.string() + ": " + std::strerror(e));
}

void removeTree(const fs::path& dir) {
  std::error_code ec;
  fs::remove_all(dir, ec);
}

}  // namespace ondrafel::platform
