/*
 * Checks the storage name helpers: font file names, stashed file names and plain path operations.
 */
#include "storage/names.h"

#include <gtest/gtest.h>

using namespace ondrafel::storage;

TEST(SafeName, AcceptsFontFileNamesOnly) {
  struct Case {
    const char* in;
    const char* want;
  } cases[] = {
      {"Roboto.ttf", "Roboto.ttf"},
      {"Roboto.TTF", "Roboto.TTF"},
      {"C:\\Users\\me\\Fonts\\Gelasio-Bold.otf", "Gelasio-Bold.otf"},
      {"/usr/share/fonts/x.ttf", "x.ttf"},
      {".hidden.ttf", ""},
      {"font.woff2", ""},
      {"font", ""},
      {"", ""},
      {".", ""},
      {"/", ""},
      {"bad\nname.ttf", ""},
  };
  // Only .ttf and .otf names pass, in any case, reduced to their last element. Hidden names, other
  // extensions and control characters give an empty string.
  for (const auto& c : cases) EXPECT_EQ(safeName(c.in), c.want) << c.in;
}

TEST(StashName, KeepsTheLastElementAndRefusesWhatNamesAFolder) {
  EXPECT_EQ(stashName("C:\\Users\\me\\Documents\\Facture 12.pdf"), "Facture 12.pdf");
  EXPECT_EQ(stashName("dir/sub/x.pdf"), "x.pdf");
  EXPECT_EQ(stashName("x"), "x");
  // Empty names, ones ending in . or .., and ones holding a control character give an empty
  // string.
  for (const char* bad : {"", ".", "/", "..", "a/..", "a\\..", "nul\x01.pdf"}) {
    EXPECT_EQ(stashName(bad), "") << bad;
  }
}

TEST(Paths, ExtensionAndLastElement) {
  EXPECT_EQ(extensionOf("a/b.PDF"), ".pdf");
  EXPECT_EQ(extensionOf("a.d/b"), "");
  EXPECT_EQ(extensionOf("a.d\\b"), "");
  EXPECT_EQ(extensionOf("noext"), "");
  EXPECT_EQ(lastElement("/a/b.pdf"), "b.pdf");
  EXPECT_EQ(lastElement("/a/b/"), "b");
  EXPECT_EQ(cleanPath("/a/./b/../c/"), "/a/c");
}
