// Fonts: the registry and the fonts dialog. Not built yet.

function openFontsDialog() {}

export { openFontsDialog };
