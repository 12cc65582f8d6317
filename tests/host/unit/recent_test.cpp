/*
 * Checks the recent-documents list stored as JSON in a data folder. It covers the length limit,
 * order, duplicates, file format, recovery from a damaged file, and cleanup of copies kept in the
 * dropped folder.
 */
#include "storage/recent.h"

#include <gtest/gtest.h>

#include "support/temp_dir.h"

using namespace ondrafel::storage;
using testsupport::TempDir;

// Puts both the data folder and the list file inside the temporary folder, so each test starts
// from an empty, private location.
static Dirs dirsIn(const TempDir& t) {
  Dirs d;
  d.dataDir = t.path;
  d.recentFile = t.path / "Ondrafel-recent.json";
  return d;
}

TEST(Recent, KeepsTheTenNewestAndMovesARepeatToTheTop) {
  TempDir t;
  Dirs d = dirsIn(t);
  // Eleven additions leave ten entries: f0, the oldest, falls off and f10 comes first.
  for (int i = 0; i < 11; ++i) addRecentLocked(d, "/docs/f" + std::to_string(i) + ".pdf");
  auto list = loadRecent(d);
  ASSERT_EQ(list.size(), 10u);
  EXPECT_EQ(list.front().path, "/docs/f10.pdf");
  EXPECT_EQ(list.front().name, "f10.pdf");
  EXPECT_EQ(list.back().path, "/docs/f1.pdf");

  // The dot element is cleaned away, so this matches f5, which moves to the top without a second
  // copy.
  addRecentLocked(d, "/docs/./f5.pdf");
  list = loadRecent(d);
  ASSERT_EQ(list.size(), 10u);
  EXPECT_EQ(list.front().path, "/docs/f5.pdf");
  EXPECT_EQ(std::count_if(list.begin(), list.end(), [](auto& e) { return e.path == "/docs/f5.pdf"; }), 1);
}

TEST(Recent, ComparisonIsCaseSensitive) {
  // withRecent works on an in-memory list; paths that differ only in case are kept apart.
  auto list = withRecent(withRecent({}, "/Docs/a.pdf"), "/docs/a.pdf");
  EXPECT_EQ(list.size(), 2u);
}

TEST(Recent, FileFormatIsAnIndentedArrayWithoutFinalNewline) {
  TempDir t;
  Dirs d = dirsIn(t);
  addRecentLocked(d, "/docs/a.pdf");
  EXPECT_EQ(testsupport::readFile(d.recentFile),
            "[\n  {\n    \"name\": \"a.pdf\",\n    \"path\": \"/docs/a.pdf\"\n  }\n]");
}

TEST(Recent, AMalformedFileReadsEmptyAndIsReplacedAtTheNextRecording) {
  TempDir t;
  Dirs d = dirsIn(t);
  testsupport::writeFile(d.recentFile, "{\"not\":\"an array\"}");
  EXPECT_TRUE(loadRecent(d).empty());
  addRecentLocked(d, "/docs/a.pdf");
  EXPECT_EQ(loadRecent(d).size(), 1u);
}

TEST(Dropped, ACopyLivesAsLongAsItStaysInTheList) {
  TempDir t;
  Dirs d = dirsIn(t);
  auto dropped = droppedDir(d);
  testsupport::writeFile(dropped / "copy.pdf", "x");
  addRecentLocked(d, (dropped / "copy.pdf").string());
  EXPECT_TRUE(isDroppedCopy(d, (dropped / "copy.pdf").string()));
  EXPECT_FALSE(isDroppedCopy(d, "/docs/copy.pdf"));

  // A file in the dropped folder that is not in the list is removed at the next recording; a
  // listed one stays.
  testsupport::writeFile(dropped / "by-hand.pdf", "x");
  addRecentLocked(d, "/docs/a.pdf");
  EXPECT_TRUE(std::filesystem::exists(dropped / "copy.pdf"));
  EXPECT_FALSE(std::filesystem::exists(dropped / "by-hand.pdf"));

  // Ten more recordings push copy.pdf out of the list, and its file is removed too.
  for (int i = 0; i < 10; ++i) addRecentLocked(d, "/docs/f" + std::to_string(i) + ".pdf");
  EXPECT_FALSE(std::filesystem::exists(dropped / "copy.pdf"));
}

TEST(Dropped, AListThatCannotBeReadNeverCostsTheCopies) {
  TempDir t;
  Dirs d = dirsIn(t);
  auto dropped = droppedDir(d);
  testsupport::writeFile(dropped / "copy.pdf", "x");
  testsupport::writeFile(d.recentFile, "[{\"name\": trunc");
  // With an unreadable list, no dropped file is deleted.
  addRecentLocked(d, "/docs/a.pdf");
  EXPECT_TRUE(std::filesystem::exists(dropped / "copy.pdf"));
  EXPECT_EQ(loadRecent(d).size(), 1u);  // the damaged list was still replaced
}
