// What the fonts feature tells the user: the result of an import, of the computer's fonts, and the
// font chip of a rewritten text. Pure: the caller supplies the facts.

import { fontLabel, userFamily } from "./fontkeys.js";
import { normKey, parseFontName } from "./fontmatch.js";

const s = (n) => (n > 1 ? "s" : "");

/** After importing font files: n registered, k of them kept for the next run. */
function addedMessage(n, k) {
  const head = `${n} police${s(n)} ajoutée${s(n)}`;
  if (k === n) return `${head} (conservée${s(n)} au redémarrage).`;
  if (k === 0) return `${head} (ATTENTION : non conservée(s) au redémarrage, voir message ci-dessus).`;
  return `${head} (${k}/${n} conservée(s) au redémarrage).`;
}

/** After taking the computer's fonts: n added, m of them read, k of those kept. */
function localMessage(n, m, k) {
  const head = `${n} police${s(n)} de l'ordinateur disponible${s(n)}`;
  if (n === 0) return `${head}.`;
  if (m === 0) return `${head} (lecture du contenu impossible, non conservée(s) au redémarrage).`;
  if (k === m) return `${head} (conservée${s(m)} au redémarrage).`;
  if (k === 0) return `${head} (ATTENTION : non conservée(s) au redémarrage, voir message ci-dessus).`;
  return `${head} (${k}/${m} conservée(s) au redémarrage).`;
}

/** Why a font will not be back at the next run: the host refused it, or could not be reached. */
function keepFailure(name, refused, why) {
  const cause = refused ? "enregistrement refusé" : "serveur local inaccessible";
  return `"${name}" ne sera pas retrouvée au redémarrage (${cause} : ${why}).`;
}

/**
 * The font chip of an edit whose original PDF font is `fname` and whose key is now `kind`:
 * `{text, title, exact}`. `bundled(fam)` tells whether a family is one of the built-in free
 * families; `installed(fam)` whether the computer has the original family.
 */
function chipFacts(fname, kind, { bundled, installed }) {
  const { family, key, bold, italic } = parseFontName(fname);
  const style = (bold ? " gras" : "") + (italic ? " italique" : "");
  const fam = userFamily(kind);
  const builtIn = fam !== null && bundled(fam) ? fam : null;
  const exact = fam !== null && !(builtIn && normKey(builtIn) !== key);
  let title = `Police d'origine : ${family}${style}. `;
  if (exact) title += "Elle est incorporée au PDF modifié.";
  else if (builtIn) title += `Remplacée par ${builtIn} (police libre intégrée à l'appli, incorporée au PDF modifié).`;
  else title += `Remplacée par ${fontLabel(kind)}.`;
  if (!exact && installed(family)) {
    title += " Elle est installée sur cet ordinateur : importez son fichier (.ttf ou .otf) pour l'utiliser.";
  }
  const text = family + style + (exact ? " ✓" : ` → ${fontLabel(kind)}`);
  return { text, title, exact };
}

export { addedMessage, chipFacts, keepFailure, localMessage };
