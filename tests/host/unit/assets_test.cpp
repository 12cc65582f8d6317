/*
 * Checks the embedded asset table. It covers the media type for each file extension, the relative
 * names accepted as asset paths, and whether the third-party scripts, PDF.js data files and
 * bundled fonts are present with plausible content.
 */
#include "server/assets.h"

#include <gtest/gtest.h>

using namespace ondrafel;

TEST(Assets, MediaTypes) {
  struct Case {
    const char* name;
    const char* type;
  } cases[] = {
      {"index.html", "text/html; charset=utf-8"},
      {"lib/pdf.min.mjs", "text/javascript; charset=utf-8"},
      {"app.JS", "text/javascript; charset=utf-8"},
      {"style.css", "text/css; charset=utf-8"},
      {"x.json", "application/json"},
      {"x.map", "application/json"},
      {"i.svg", "image/svg+xml"},
      {"favicon32.png", "image/png"},
      {"favicon.ico", "image/x-icon"},
      {"lib/pdfjs/wasm/openjpeg.wasm", "application/wasm"},
      {"lib/pdfjs/cmaps/UniJIS-UTF16-H.bcmap", "application/octet-stream"},
      {"lib/pdfjs/standard_fonts/FoxitSerif.pfb", "application/octet-stream"},
      {"fonts/Carlito-Regular.ttf", "font/ttf"},
  };
  // Extension matching ignores case, as app.JS shows. value_or turns a missing type into an empty
  // string so that the mismatch prints.
  for (const auto& c : cases) EXPECT_EQ(assets::mimeTypeFor(c.name).value_or(""), c.type) << c.name;
  // A name with no extension, or an unknown one, gets no type at all.
  EXPECT_FALSE(assets::mimeTypeFor("LICENSE"));
  EXPECT_FALSE(assets::mimeTypeFor("a.txt"));
}

TEST(Assets, RelativePathRules) {
  for (const char* ok : {"index.html", "lib/pdfjs/cmaps/78-H.bcmap"}) EXPECT_TRUE(assets::validRelPath(ok)) << ok;
  // Empty names, trailing or doubled slashes, and any . or .. element are refused.
  for (const char* bad : {"", "lib/", "lib//x", "./x", "lib/../index.html", ".."})
    EXPECT_FALSE(assets::validRelPath(bad)) << bad;
}

TEST(Assets, TheThirdPartyFilesAreEmbeddedWhereThePageAsksForThem) {
  for (const char* name : {"index.html", "lib/pdf.min.mjs", "lib/pdf.worker.min.mjs", "lib/pdf-lib.min.js",
                           "lib/fontkit.js", "lib/pdfjs/wasm/openjpeg.wasm", "lib/pdfjs/cmaps/Adobe-Japan1-UCS2.bcmap",
                           "lib/pdfjs/standard_fonts/FoxitSerif.pfb"}) {
    auto a = assets::find(name);
    ASSERT_TRUE(a) << name;
    // More than 100 bytes rules out an empty or placeholder entry.
    EXPECT_GT(a->size(), 100u) << name;
  }
  auto wasm = assets::find("lib/pdfjs/wasm/openjpeg.wasm");
  // A WebAssembly module starts with a zero byte followed by asm; the explicit length keeps that
  // leading zero in the view.
  EXPECT_EQ(wasm->substr(0, 4), std::string_view("\0asm", 4));
}

TEST(Assets, TwelveBuiltInFamiliesOfFourTrueTypeFacesWithTheirLicences) {
  const char* prefixes[] = {"LiberationSans", "LiberationSerif", "LiberationMono", "Carlito",
                            "Caladea",        "Gelasio",         "OpenSans",       "Roboto",
                            "SourceSans3",    "DejaVuSans",      "DejaVuSerif",    "DejaVuSansMono"};
  for (const char* prefix : prefixes) {
    for (const char* style : {"Regular", "Bold", "Italic", "BoldItalic"}) {
      // For example, Carlito with Bold gives fonts/Carlito-Bold.ttf; 12 families times 4 styles
      // make 48 faces.
      std::string name = std::string("fonts/") + prefix + "-" + style + ".ttf";
      auto face = assets::find(name);
      ASSERT_TRUE(face) << name;
      // A TrueType outline font starts with the version 1.0 tag.
      EXPECT_EQ(face->substr(0, 4), std::string_view("\0\1\0\0", 4)) << name;
    }
    auto licence = assets::find(std::string("fonts/") + prefix + "-LICENSE.txt");
    ASSERT_TRUE(licence) << prefix;
    // Searching for icense matches both License and license.
    EXPECT_NE(licence->find("icense"), std::string_view::npos) << prefix;
  }
}
