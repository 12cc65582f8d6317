// Font matching: reading a PDF font name, finding the registry family or built-in free family that
// stands in for it, picking the face to embed, and the names under which user fonts are kept.
//
// Pure: the registry (the list of font entries) is passed in, and so are the hooks that tell
// whether a built-in family is loaded and start loading one. The page module wires them to `S.fonts`.

/** The built-in free families, in menu order: family → file prefix under `fonts/`. */
const BUNDLED = Object.freeze({
  "Liberation Sans": "LiberationSans",
  "Liberation Serif": "LiberationSerif",
  "Liberation Mono": "LiberationMono",
  Carlito: "Carlito",
  Caladea: "Caladea",
  Gelasio: "Gelasio",
  "Open Sans": "OpenSans",
  Roboto: "Roboto",
  "Source Sans 3": "SourceSans3",
  "DejaVu Sans": "DejaVuSans",
  "DejaVu Serif": "DejaVuSerif",
  "DejaVu Sans Mono": "DejaVuSansMono",
});

/** The four files of every built-in family: `fonts/<prefix>-<style>.ttf`. */
const BUNDLED_STYLES = Object.freeze([
  Object.freeze({ style: "Regular", bold: false, italic: false }),
  Object.freeze({ style: "Bold", bold: true, italic: false }),
  Object.freeze({ style: "Italic", bold: false, italic: true }),
  Object.freeze({ style: "BoldItalic", bold: true, italic: true }),
]);

/**
 * Look-alikes: normalised family of a PDF font → built-in family. The order matters: the prefix
 * rule of `bundledFor` takes the first key that fits. Arial, Helvetica, Times and Courier are
 * absent on purpose: they keep the standard keys.
 */
const BUNDLE_AL = Object.freeze(
  [
    ["calibri", "Carlito"],
    ["carlito", "Carlito"],
    ["cambria", "Caladea"],
    ["caladea", "Caladea"],
    ["georgia", "Gelasio"],
    ["gelasio", "Gelasio"],
    ["verdana", "DejaVu Sans"],
    ["dejavusans", "DejaVu Sans"],
    ["dejavuserif", "DejaVu Serif"],
    ["dejavusansmono", "DejaVu Sans Mono"],
    ["consolas", "DejaVu Sans Mono"],
    ["lucidaconsole", "DejaVu Sans Mono"],
    ["lucidasans", "DejaVu Sans"],
    ["menlo", "DejaVu Sans Mono"],
    ["monaco", "DejaVu Sans Mono"],
    ["tahoma", "Open Sans"],
    ["segoeui", "Open Sans"],
    ["opensans", "Open Sans"],
    ["trebuchetms", "Open Sans"],
    ["trebuchet", "Open Sans"],
    ["roboto", "Roboto"],
    ["sourcesanspro", "Source Sans 3"],
    ["sourcesans3", "Source Sans 3"],
    ["sourcesans", "Source Sans 3"],
    ["liberationsans", "Liberation Sans"],
    ["liberationserif", "Liberation Serif"],
    ["liberationmono", "Liberation Mono"],
    ["arimo", "Liberation Sans"],
    ["tinos", "Liberation Serif"],
    ["cousine", "Liberation Mono"],
    ["lato", "Carlito"],
    ["palatinolinotype", "Gelasio"],
    ["bookantiqua", "Gelasio"],
    ["garamond", "Liberation Serif"],
    ["centuryschoolbook", "Caladea"],
    ["constantia", "Caladea"],
  ].map((pair) => Object.freeze(pair)),
);

const AL_MAP = new Map(BUNDLE_AL);
// Shorter table keys are too common as the start of unrelated names ("lato…").
const AL_PREFIX_MIN = 5;
// Registry families match a longer or shorter name only from this length on.
const FAMILY_PREFIX_MIN = 4;

const SUBSET_TAG = /^[A-Z]{6}\+/;
const BOLD_WORDS = /bold|black|heavy|semibold|demi/;
const ITALIC_WORDS = /italic|oblique/;

const SAFE_FILE_MAX = 120;
// An extension longer than this is not one worth saving from the cut.
const EXT_MAX = 10;

/** Lower case, with everything but a–z and 0–9 removed: "Source Sans 3" → "sourcesans3". */
function normKey(s) {
  return String(s ?? "")
    .toLowerCase()
    .replace(/[^a-z0-9]/g, "");
}

const BUNDLED_BY_KEY = new Map(Object.keys(BUNDLED).map((fam) => [normKey(fam), fam]));

/**
 * Reads a PDF font name: "ABCDEF+Calibri-BoldItalic" → {family: "Calibri", key: "calibri",
 * bold: true, italic: true}. An empty name gives an empty key, which matches nothing.
 */
function parseFontName(raw) {
  const name = String(raw ?? "").replace(SUBSET_TAG, "");
  const cut = name.search(/[,-]/);
  let base = cut < 0 ? name : name.slice(0, cut);
  const style = cut < 0 ? "" : name.slice(cut + 1);
  base = base.replace(/(PSMT|PS|MT)$/, "");
  const words = `${base} ${style}`.toLowerCase();
  const family = base
    .replace(/([a-z])([A-Z])/g, "$1 $2")
    .replace(/_/g, " ")
    .trim();
  return { family, key: normKey(base), bold: BOLD_WORDS.test(words), italic: ITALIC_WORDS.test(words) };
}

function isBundledFam(fam) {
  return typeof fam === "string" && Object.hasOwn(BUNDLED, fam);
}

/** The four files of a built-in family: `{file, url, bold, italic}`, `file` being prefix-style; none for other names. */
function bundledFiles(fam) {
  if (!isBundledFam(fam)) return [];
  return BUNDLED_STYLES.map(({ style, bold, italic }) => {
    const file = `${BUNDLED[fam]}-${style}`;
    return { file, url: `fonts/${file}.ttf`, bold, italic };
  });
}

/** A built-in family is loaded once the registry holds a built-in entry of it. */
function bundledLoaded(fam, fonts) {
  return fonts.some((e) => e.bundled && e.family === fam);
}

/**
 * The built-in family that stands in for a normalised PDF family: its look-alike, else the
 * built-in family of that very name, else the first look-alike key of at least five characters
 * with which it starts ("calibrilight" → Carlito); else null.
 */
function bundledFor(key) {
  if (!key) return null;
  if (AL_MAP.has(key)) return AL_MAP.get(key);
  if (BUNDLED_BY_KEY.has(key)) return BUNDLED_BY_KEY.get(key);
  for (const [k, fam] of BUNDLE_AL) if (k.length >= AL_PREFIX_MIN && key.startsWith(k)) return fam;
  return null;
}

/**
 * The first registry entry whose family matches a normalised name: the same key, or, when no
 * family has the same key, one starting with the other (both at least four characters long).
 * A name that is exactly a built-in family takes no such cousin: "DejaVuSansMono" must not come
 * out in DejaVu Sans, nor "Roboto" in an imported Roboto Condensed.
 */
function findUserFamily(key, fonts) {
  if (!key) return null;
  let cousin = null;
  for (const e of fonts) {
    const k = normKey(e.family);
    if (k === key) return e;
    if (!cousin && k.length >= FAMILY_PREFIX_MIN && key.length >= FAMILY_PREFIX_MIN) {
      if (k.startsWith(key) || key.startsWith(k)) cousin = e;
    }
  }
  return cousin && !BUNDLED_BY_KEY.has(key) ? cousin : null;
}

/**
 * The font key for an original PDF font (`info`: `name`, the PDF font name, and `kind`, its
 * standard key): a registry family of that name, else its built-in look-alike once loaded, else
 * the standard key. A look-alike not loaded yet is handed to `want` so that it loads for later.
 * `loaded(fam)` defaults to the registry holding a built-in entry of the family.
 */
function matchKind(info, fonts, { loaded = (fam) => bundledLoaded(fam, fonts), want = () => {} } = {}) {
  const std = info?.kind || "helv";
  const { key } = parseFontName(info?.name);
  const own = findUserFamily(key, fonts);
  if (own) return `u:${own.family}`;
  const fam = bundledFor(key);
  if (fam) {
    if (loaded(fam)) return `u:${fam}`;
    want(fam);
  }
  return std;
}

/**
 * The face of `family` to embed for the wanted style: italic matching counts 2, bold matching 1;
 * the first entry wins a tie. Null when the registry has no entry of exactly that family.
 */
function pickFont(family, bold, italic, fonts) {
  let best = null;
  let bestScore = -1;
  for (const e of fonts) {
    if (e.family !== family) continue;
    const score = (!!e.italic === !!italic ? 2 : 0) + (!!e.bold === !!bold ? 1 : 0);
    if (score > bestScore) {
      best = e;
      bestScore = score;
    }
  }
  return best;
}

/** Sorted, distinct families of the entries that are not built-in (imported, embedded, computer). */
function userFamilies(fonts) {
  const fams = new Set(fonts.filter((e) => !e.bundled).map((e) => e.family));
  return [...fams].sort((a, b) => a.localeCompare(b));
}

/** CSS family under which the faces of an imported or embedded family are shown. */
function userCssFamily(family) {
  const k = normKey(family);
  if (k) return `ufam-${k}`;
  // A name with no a–z or 0–9 at all (a family named in another script): keep families apart.
  const hex = [...String(family ?? "")].map((c) => c.codePointAt(0).toString(16)).join("-");
  return `ufam-x${hex}`;
}

/**
 * The name under which a user font is kept: everything but letters, digits, "_", ".", "-", space
 * and parentheses becomes "_", cut to 120 characters. The cut spares the extension, since the
 * host keeps only .ttf and .otf files.
 */
function safeFile(name) {
  const chars = [...String(name ?? "").normalize("NFC").replace(/[^\p{L}\p{Nd}_. ()-]/gu, "_")];
  if (chars.length <= SAFE_FILE_MAX) return chars.join("");
  const dot = chars.lastIndexOf(".");
  const ext = dot > 0 && chars.length - dot <= EXT_MAX ? chars.slice(dot) : [];
  return chars.slice(0, SAFE_FILE_MAX - ext.length).join("") + ext.join("");
}

export {
  SUBSET_TAG,
  BUNDLED,
  BUNDLED_STYLES,
  BUNDLE_AL,
  bundledFiles,
  bundledFor,
  bundledLoaded,
  findUserFamily,
  isBundledFam,
  matchKind,
  normKey,
  parseFontName,
  pickFont,
  safeFile,
  userCssFamily,
  userFamilies,
};
