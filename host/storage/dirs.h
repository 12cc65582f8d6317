// Where the host keeps its things between launches. Fixed once at start by initDirs.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace ondrafel::storage {

namespace fs = std::filesystem;

struct Dirs {
  fs::path dataDir;               // ONDRAFEL_DATA, else the per-user data folder + "Ondrafel"
  fs::path cacheDir;              // dataDir/cache
  fs::path profileDir;            // dataDir/profile: the outside browser's own profile
  std::vector<fs::path> fontDirs; // where user fonts are stored, in order of preference
  fs::path recentFile;            // the recent-list file
};

struct ExeDir {
  fs::path dir;        // the executable's folder; empty when the system cannot tell
  bool writable = false;
};

// Chooses and creates the folders (private to the user). Folder creation failures are ignored: a
// folder that cannot be made stays in the list. Never fails.
Dirs initDirs();
// The executable's folder and whether a file can be created in it now.
ExeDir exeDir();
// True when a test file could be created (then removed) in the folder.
bool dirIsWritable(const fs::path& dir);
// The portable layout keeps the recent list and a font folder beside the executable. It applies
// when that folder is writable and already holds an "Ondrafel-fonts" folder (an installed copy in
// /usr/bin or a build folder is never written to on its own).
bool usesPortableLayout(const ExeDir& exe);

}  // namespace ondrafel::storage
