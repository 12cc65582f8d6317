# The twelve built-in font families, four faces each, served at fonts/<prefix>-<Style>.ttf with each
# family's licence beside its files (fonts/<prefix>-LICENSE.txt). Forty faces come from Debian's font
# packages (scripts/apt-packages.txt); Gelasio and Source Sans 3 are not packaged by Debian and come
# from npm packages pinned in package.json.

set(_deb /usr/share/fonts/truetype)
set(_nm ${CMAKE_SOURCE_DIR}/node_modules)
set(_doc /usr/share/doc)

# prefix | Regular | Bold | Italic | BoldItalic | licence
set(ONDRAFEL_FONT_FAMILIES
  "LiberationSans|${_deb}/liberation2/LiberationSans-Regular.ttf|${_deb}/liberation2/LiberationSans-Bold.ttf|${_deb}/liberation2/LiberationSans-Italic.ttf|${_deb}/liberation2/LiberationSans-BoldItalic.ttf|${_doc}/fonts-liberation2/copyright"
  "LiberationSerif|${_deb}/liberation2/LiberationSerif-Regular.ttf|${_deb}/liberation2/LiberationSerif-Bold.ttf|${_deb}/liberation2/LiberationSerif-Italic.ttf|${_deb}/liberation2/LiberationSerif-BoldItalic.ttf|${_doc}/fonts-liberation2/copyright"
  "LiberationMono|${_deb}/liberation2/LiberationMono-Regular.ttf|${_deb}/liberation2/LiberationMono-Bold.ttf|${_deb}/liberation2/LiberationMono-Italic.ttf|${_deb}/liberation2/LiberationMono-BoldItalic.ttf|${_doc}/fonts-liberation2/copyright"
  "Carlito|${_deb}/crosextra/Carlito-Regular.ttf|${_deb}/crosextra/Carlito-Bold.ttf|${_deb}/crosextra/Carlito-Italic.ttf|${_deb}/crosextra/Carlito-BoldItalic.ttf|${_doc}/fonts-crosextra-carlito/copyright"
  "Caladea|${_deb}/crosextra/Caladea-Regular.ttf|${_deb}/crosextra/Caladea-Bold.ttf|${_deb}/crosextra/Caladea-Italic.ttf|${_deb}/crosextra/Caladea-BoldItalic.ttf|${_doc}/fonts-crosextra-caladea/copyright"
  "Gelasio|${_nm}/@expo-google-fonts/gelasio/400Regular/Gelasio_400Regular.ttf|${_nm}/@expo-google-fonts/gelasio/700Bold/Gelasio_700Bold.ttf|${_nm}/@expo-google-fonts/gelasio/400Regular_Italic/Gelasio_400Regular_Italic.ttf|${_nm}/@expo-google-fonts/gelasio/700Bold_Italic/Gelasio_700Bold_Italic.ttf|${_nm}/@expo-google-fonts/gelasio/LICENSE_FONT"
  "OpenSans|${_deb}/open-sans/OpenSans-Regular.ttf|${_deb}/open-sans/OpenSans-Bold.ttf|${_deb}/open-sans/OpenSans-Italic.ttf|${_deb}/open-sans/OpenSans-BoldItalic.ttf|${_doc}/fonts-open-sans/copyright"
  "Roboto|${_deb}/roboto/unhinted/RobotoTTF/Roboto-Regular.ttf|${_deb}/roboto/unhinted/RobotoTTF/Roboto-Bold.ttf|${_deb}/roboto/unhinted/RobotoTTF/Roboto-Italic.ttf|${_deb}/roboto/unhinted/RobotoTTF/Roboto-BoldItalic.ttf|${_doc}/fonts-roboto-unhinted/copyright"
  "SourceSans3|${_nm}/source-sans/TTF/SourceSans3-Regular.ttf|${_nm}/source-sans/TTF/SourceSans3-Bold.ttf|${_nm}/source-sans/TTF/SourceSans3-It.ttf|${_nm}/source-sans/TTF/SourceSans3-BoldIt.ttf|${_nm}/source-sans/LICENSE.md"
  "DejaVuSans|${_deb}/dejavu/DejaVuSans.ttf|${_deb}/dejavu/DejaVuSans-Bold.ttf|${_deb}/dejavu/DejaVuSans-Oblique.ttf|${_deb}/dejavu/DejaVuSans-BoldOblique.ttf|${_doc}/fonts-dejavu-core/copyright"
  "DejaVuSerif|${_deb}/dejavu/DejaVuSerif.ttf|${_deb}/dejavu/DejaVuSerif-Bold.ttf|${_deb}/dejavu/DejaVuSerif-Italic.ttf|${_deb}/dejavu/DejaVuSerif-BoldItalic.ttf|${_doc}/fonts-dejavu-core/copyright"
  "DejaVuSansMono|${_deb}/dejavu/DejaVuSansMono.ttf|${_deb}/dejavu/DejaVuSansMono-Bold.ttf|${_deb}/dejavu/DejaVuSansMono-Oblique.ttf|${_deb}/dejavu/DejaVuSansMono-BoldOblique.ttf|${_doc}/fonts-dejavu-core/copyright"
)
