/*
 * Chooses the host's folders once at start-up: the data folder from ONDRAFEL_DATA or the per-user
 * data home, its cache and profile subfolders, the font folders and the recent-list file. The
 * executable's folder is probed with a throwaway file, and when it is writable and holds
 * Ondrafel-fonts the portable layout applies. In that case a font folder is added beside the
 * executable and the recent list is kept there too.
 */
#include "storage/dirs.h"

#include <random>
#include <system_error>

#include "platform/platform.h"

namespace ondrafel::storage {

bool dirIsWritable(const fs::path& dir) {
  std::random_device rd;
  // Random probe names keep the test from overwriting an existing file; if all 100 names drawn
  // already exist, the folder counts as not writable.
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path probe = dir / (".ondrafel-wtest-" + std::to_string(rd()));
    std::error_code ec;
    if (fs::exists(probe, ec)) continue;
    auto w = platform::writeFileReplacing(probe, "", platform::kPrivateFileMode);
    // The first failed write settles the answer, and no other name is tried.
    if (!w) return false;
    fs::remove(probe, ec);
    return true;
  }
  return false;
}

ExeDir exeDir() {
  auto exe = platform::executablePath();
  if (!exe) return {};
  fs::path dir = exe->parent_path();
  return {dir, dirIsWritable(dir)};
}

bool usesPortableLayout(const ExeDir& exe) {
  std::error_code ec;
  return exe.writable && fs::is_directory(exe.dir / "Ondrafel-fonts", ec);
}

static fs::path chooseDataDir() {
  if (auto v = platform::envVar("ONDRAFEL_DATA"); v && !v->empty()) {
    std::error_code ec;
    fs::path abs = fs::absolute(*v, ec);
    // When the path cannot be made absolute, the variable's text is used as given.
    return ec ? fs::path(*v) : abs.lexically_normal();
  }
  return platform::userDataHome() / "Ondrafel";
}

Dirs initDirs() {
  Dirs d;
  d.dataDir = chooseDataDir();
  d.cacheDir = d.dataDir / "cache";
  d.profileDir = d.dataDir / "profile";
  platform::makePrivateDirs(d.cacheDir);
  platform::makePrivateDirs(d.profileDir);

  ExeDir exe = exeDir();
  bool portable = usesPortableLayout(exe);
  if (portable) d.fontDirs.push_back(exe.dir / "Ondrafel-fonts");
  // Other systems add a per-machine font folder here. On Linux that folder is the per-user data
  // folder, which dataDir/fonts already is; and a data folder chosen with ONDRAFEL_DATA stays
  // self-contained.
  d.fontDirs.push_back(d.dataDir / "fonts");
  for (const auto& f : d.fontDirs) platform::makePrivateDirs(f);

  // In the portable layout the recent list sits beside the executable, so it moves with that copy.
  d.recentFile = portable ? exe.dir / "Ondrafel-recent.json" : d.dataDir / "Ondrafel-recent.json";
  return d;
}

}  // namespace ondrafel::storage
