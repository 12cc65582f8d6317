// What the fonts feature says: import and computer-font results, and the chip of a rewritten text.
import assert from "node:assert/strict";
import { test } from "node:test";
import { addedMessage, chipFacts, keepFailure, localMessage } from "../../web/fontnotes.js";

test("result of importing n files of which k were kept", () => {
  const cases = [
    [1, 1, "1 police ajoutée (conservée au redémarrage)."],
    [3, 3, "3 polices ajoutées (conservées au redémarrage)."],
    [2, 0, "2 polices ajoutées (ATTENTION : non conservée(s) au redémarrage, voir message ci-dessus)."],
    [3, 2, "3 polices ajoutées (2/3 conservée(s) au redémarrage)."],
  ];
  for (const [n, k, want] of cases) assert.equal(addedMessage(n, k), want, `${n}/${k}`);
});

test("result of taking the computer's fonts: n added, m read, k kept", () => {
  const cases = [
    [0, 0, 0, "0 police de l'ordinateur disponible."],
    [4, 0, 0, "4 polices de l'ordinateur disponibles (lecture du contenu impossible, non conservée(s) au redémarrage)."],
    [4, 1, 1, "4 polices de l'ordinateur disponibles (conservée au redémarrage)."],
    [4, 4, 4, "4 polices de l'ordinateur disponibles (conservées au redémarrage)."],
    [1, 1, 0, "1 police de l'ordinateur disponible (ATTENTION : non conservée(s) au redémarrage, voir message ci-dessus)."],
    [5, 4, 3, "5 polices de l'ordinateur disponibles (3/4 conservée(s) au redémarrage)."],
  ];
  for (const [n, m, k, want] of cases) assert.equal(localMessage(n, m, k), want, `${n}/${m}/${k}`);
});

test("a font that will not be back names itself and the cause", () => {
  assert.equal(
    keepFailure("Inter.ttf", true, "bad name"),
    '"Inter.ttf" ne sera pas retrouvée au redémarrage (enregistrement refusé : bad name).',
  );
  assert.equal(
    keepFailure("Inter.ttf", false, "Failed to fetch"),
    '"Inter.ttf" ne sera pas retrouvée au redémarrage (serveur local inaccessible : Failed to fetch).',
  );
});

test("font chips", () => {
  const builtIn = new Set(["Carlito", "Liberation Serif"]);
  const bundled = (fam) => builtIn.has(fam);
  const cases = [
    {
      what: "a look-alike stands in",
      fname: "ABCDEF+Calibri-Light",
      kind: "u:Carlito",
      installed: false,
      text: "Calibri → Carlito",
      title: "Police d'origine : Calibri. Remplacée par Carlito (police libre intégrée à l'appli, incorporée au PDF modifié).",
    },
    {
      what: "the built-in family is the original itself",
      fname: "Carlito-Bold",
      kind: "u:Carlito",
      installed: false,
      text: "Carlito gras ✓",
      title: "Police d'origine : Carlito gras. Elle est incorporée au PDF modifié.",
    },
    {
      what: "an imported family",
      fname: "GaramondPremrPro-BoldItalic",
      kind: "u:Garamond Premr Pro",
      installed: true,
      text: "Garamond Premr Pro gras italique ✓",
      title: "Police d'origine : Garamond Premr Pro gras italique. Elle est incorporée au PDF modifié.",
    },
    {
      what: "a standard font, the original installed here",
      fname: "TimesNewRomanPSMT",
      kind: "times",
      installed: true,
      text: "Times New Roman → Times",
      title:
        "Police d'origine : Times New Roman. Remplacée par Times. Elle est installée sur cet ordinateur : " +
        "importez son fichier (.ttf ou .otf) pour l'utiliser.",
    },
  ];
  for (const c of cases) {
    const f = chipFacts(c.fname, c.kind, { bundled, installed: () => c.installed });
    assert.equal(f.text, c.text, c.what);
    assert.equal(f.title, c.title, c.what);
  }
});
