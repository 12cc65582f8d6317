/*
 * Whole-file reading, piecewise reading and crash-safe replacement of files, using plain POSIX
 * calls. readWholeFile loads a file in 64 KiB reads. openForReading wraps a descriptor and the
 * size seen at open in a shared OpenFile, which fileSize and readAt use and whose destructor
 * closes it. writeFileReplacing writes a temporary sibling, syncs it and renames it over the
 * target.
 */
#include "platform/platform.h"
#include "platform/linux/fd_io.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>

namespace ondrafel::platform {

namespace fs = std::filesystem;

Result<std::string> readWholeFile(const fs::path& path) {
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    int e = errno;
    return err(e == ENOENT ? ErrCode::NotFound : ErrCode::Io, path.string() + ": " + std::strerror(e));
  }
  struct stat st {};
  // A folder, or a descriptor that fstat cannot describe, is reported as NotFound.
  if (::fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return err(ErrCode::NotFound, path.string() + ": not a file");
  }
  std::string data;
  // The size only sizes the reservation; reading goes on until read returns 0, so a file that
  // grows or shrinks meanwhile is read as it then is.
  if (st.st_size > 0) data.reserve(static_cast<size_t>(st.st_size));
  char buf[1 << 16];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n == 0) break;
    if (n < 0) {
      if (errno == EINTR) continue;
      int e = errno;
      ::close(fd);
      return err(ErrCode::Io, path.string() + ": " + std::strerror(e));
    }
    data.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return data;
}

struct OpenFile {
  int fd = -1;
  uint64_t size = 0;
  ~OpenFile() {
    if (fd >= 0) ::close(fd);
  }
};

Result<OpenFilePtr> openForReading(const fs::path& path) {
  auto f = std::make_shared<OpenFile>();
  f->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (f->fd < 0) {
    int e = errno;
    return err(e == ENOENT ? ErrCode::NotFound : ErrCode::Io, path.string() + ": " + std::strerror(e));
  }
  struct stat st {};
  // On this early return the OpenFile destructor closes the descriptor.
  if (::fstat(f->fd, &st) != 0 || !S_ISREG(st.st_mode)) return err(ErrCode::NotFound, path.string() + ": not a file");
  f->size = static_cast<uint64_t>(st.st_size);
  return f;
}

uint64_t fileSize(const OpenFile& f) { return f.size; }

Result<size_t> readAt(OpenFile& f, uint64_t offset, char* out, size_t n) {
  for (;;) {
    // pread uses no shared file position, so several readers of one OpenFile do not disturb each
    // other.
    ssize_t r = ::pread(f.fd, out, n, static_cast<off_t>(offset));
    if (r >= 0) return static_cast<size_t>(r);
    if (errno != EINTR) return err(ErrCode::Io, std::strerror(errno));
  }
}

static Error ioError(const std::string& what, int e) {
  return err(ErrCode::Io, what + ": " + std::strerror(e));
}

Status writeFileReplacing(const fs::path& path, std::string_view bytes, unsigned newMode) {
  std::error_code ec;
  fs::path target = path;
  // Only a path that is itself a link is resolved; if resolving fails, the path is used as given.
  if (fs::is_symlink(target, ec)) {
    fs::path real = fs::weakly_canonical(target, ec);
    if (!ec) target = real;
  }
  fs::path dir = target.parent_path();
  if (dir.empty()) dir = ".";

  mode_t mode = static_cast<mode_t>(newMode);
  struct stat st {};
  if (::stat(target.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return err(ErrCode::Io, target.string() + ": is a folder");
    mode = st.st_mode & 07777;
  }

  // The temporary sits in the target's own folder so the rename stays on one file system; for
  // /docs/a.pdf it is /docs/.a.pdf.ondrafel-XXXXXX, and mkstemp replaces the six X.
  std::string tmpl = (dir / ("." + target.filename().string() + ".ondrafel-XXXXXX")).string();
  int fd = ::mkstemp(tmpl.data());
  if (fd < 0) return ioError(target.string(), errno);
  auto fail = [&](int e) {
    ::close(fd);
    ::unlink(tmpl.c_str());
    return ioError(target.string(), e);
  };
  if (int e = writeAll(fd, bytes)) return fail(e);
  if (::fchmod(fd, mode) != 0) return fail(errno);
  // Syncing before the rename means the name never points at data still held only in memory.
  if (::fsync(fd) != 0) return fail(errno);
  if (::close(fd) != 0) {
    int e = errno;
    ::unlink(tmpl.c_str());
    return ioError(target.string(), e);
  }
  if (::rename(tmpl.c_str(), target.c_str()) != 0) {
    int e = errno;
    ::unlink(tmpl.c_str());
    return ioError(target.string(), e);
  }
  // Make the rename itself durable.
  int dfd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  // Failing to open or sync the folder is not reported, since the new content is already in place.
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return Ok{};
}

}  // namespace ondrafel::platform
