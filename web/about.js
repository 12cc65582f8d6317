// The About screen: version, the privacy and support pages, and the open-source licences.
import { $, el } from "./util.js";

const APP_VER = "v67";

/** The product's web site, which holds "privacy.html" and "support.html". */
const SITE_URL = "https://ondrafel.example/";

/** What a rewritten text really changes in the saved file: users deciding what to share must know. */
const EDIT_NOTE =
  "Un texte modifié est masqué sous un cache et réécrit par-dessus : l’ancien texte reste présent " +
  "dans le fichier enregistré (copie, recherche, extraction) : ne comptez pas sur une modification pour cacher une information.";

// Each component as its own licence file states it.
const COMPONENTS = [
  {
    name: "pdf.js",
    licence: "Apache License 2.0",
    holder: "Copyright Mozilla Foundation and pdf.js contributors",
    source: "https://github.com/mozilla/pdf.js",
  },
  {
    name: "pdf-lib",
    licence: "MIT License",
    holder: "Copyright (c) 2019 Andrew Dillon",
    source: "https://github.com/Hopding/pdf-lib",
    includes:
      "Includes tslib (Copyright (c) Microsoft Corporation; Apache License 2.0 / 0BSD, " +
      "https://github.com/microsoft/tslib) and pako (Copyright (C) 2014-2017 by Vitaly Puzrin and " +
      "Andrei Tuputcyn; MIT / Zlib, https://github.com/nodeca/pako).",
  },
  {
    name: "fontkit (@pdf-lib/fontkit)",
    licence: "MIT License",
    holder: "Copyright (c) 2014 Devon Govett; fork maintained by Andrew Dillon",
    source: "https://github.com/Hopding/fontkit",
    includes:
      "Includes restructure, brotli, unicode-properties, unicode-trie, tiny-inflate, dfa, clone and pako, " +
      "all under the MIT License.",
  },
  {
    name: "Fonts supplied with the application",
    // As the licence files shipped beside the fonts (fonts/<prefix>-LICENSE.txt) state them.
    licence:
      "SIL Open Font License 1.1 (Liberation, Carlito, Caladea, Gelasio, Source Sans 3); Apache License 2.0 " +
      "(Open Sans, Roboto); DejaVu under its own free licence",
    holder:
      "Liberation: Digitized data copyright (c) 2010 Google Corporation, Copyright (c) 2012 Red Hat, Inc. · " +
      "Carlito: Copyright (c) 2010-2013 by tyPoland Lukasz Dziedzic · " +
      "Caladea: Copyright 2012 Carolina Giovagnoli and Andres Torresi, Huerta Tipografia · " +
      "Open Sans: Digitized data copyright (c) 2010-2011, Google Corporation · " +
      "Roboto: Copyright 2015 Google Inc. · Source Sans 3: Copyright 2010-2024 Adobe · " +
      "Gelasio: Copyright 2022 The Gelasio Project Authors · DejaVu: Copyright (c) 2003 by Bitstream, Inc., " +
      "DejaVu changes in the public domain",
    source:
      "https://github.com/liberationfonts · https://github.com/googlefonts/carlito · " +
      "https://github.com/huertatipografica/Caladea · https://www.opensans.com/ · " +
      "https://github.com/google/roboto · https://github.com/adobe-fonts/source-sans · " +
      "https://github.com/SorkinType/Gelasio · https://dejavu-fonts.github.io",
    includes:
      "Subsets of these fonts are embedded in the PDF files you edit. The fonts are never sold on their own.",
  },
];

const APACHE_NOTICE = `Licensed under the Apache License, Version 2.0 (the "License");
you may not use this file except in compliance with the License.
You may obtain a copy of the License at

    http://www.apache.org/licenses/LICENSE-2.0

Unless required by applicable law or agreed to in writing, software
distributed under the License is distributed on an "AS IS" BASIS,
WITHOUT WARRANTIES OR CONDITIONS OF ANY KIND, either express or implied.
See the License for the specific language governing permissions and
limitations under the License.`;

const MIT_TEXT = `MIT License

Permission is hereby granted, free of charge, to any person obtaining a copy
of this software and associated documentation files (the "Software"), to deal
in the Software without restriction, including without limitation the rights
to use, copy, modify, merge, publish, distribute, sublicense, and/or sell
copies of the Software, and to permit persons to whom the Software is
furnished to do so, subject to the following conditions:

The above copyright notice and this permission notice shall be included in all
copies or substantial portions of the Software.

THE SOFTWARE IS PROVIDED "AS IS", WITHOUT WARRANTY OF ANY KIND, EXPRESS OR
IMPLIED, INCLUDING BUT NOT LIMITED TO THE WARRANTIES OF MERCHANTABILITY,
FITNESS FOR A PARTICULAR PURPOSE AND NONINFRINGEMENT. IN NO EVENT SHALL THE
AUTHORS OR COPYRIGHT HOLDERS BE LIABLE FOR ANY CLAIM, DAMAGES OR OTHER
LIABILITY, WHETHER IN AN ACTION OF CONTRACT, TORT OR OTHERWISE, ARISING FROM,
OUT OF OR IN CONNECTION WITH THE SOFTWARE OR THE USE OR OTHER DEALINGS IN THE
SOFTWARE.`;

function link(text, page) {
  const a = el("a", null, text);
  a.href = new URL(page, SITE_URL).href;
  a.target = "_blank";
  a.rel = "noopener";
  return a;
}

/** Shows the About screen over the whole window. */
function showAbout() {
  $("#about")?.remove();
  const layer = el("div", "about");
  layer.id = "about";
  layer.setAttribute("role", "dialog");
  layer.setAttribute("aria-label", "À propos");
  const close = el("button", "btn", "Fermer");
  close.type = "button";
  close.addEventListener("click", () => layer.remove());
  const head = el("h1", null, "Ondra Fel ");
  head.append(el("span", "ver", APP_VER));
  const box = el("div", "aboutBox");
  box.append(close, head, el("p", "lead", "Lire et modifier un PDF. Rien n’est envoyé : tout reste sur votre appareil."));
  const links = el("p", "links");
  links.append(link("Politique de confidentialité", "privacy.html"), link("Aide et contact", "support.html"));
  box.append(el("p", "note", EDIT_NOTE));
  box.append(links, el("h2", null, "Licences / Open-source licenses"));
  for (const c of COMPONENTS) {
    const item = el("section", "lic");
    item.append(el("h3", null, c.name + " — " + c.licence), el("p", null, c.holder), el("p", "src", c.source));
    if (c.includes) item.append(el("p", null, c.includes));
    box.append(item);
  }
  box.append(el("h3", null, "Apache License, Version 2.0"), el("pre", null, APACHE_NOTICE));
  box.append(el("h3", null, "MIT License"), el("pre", null, MIT_TEXT));
  layer.append(box);
  document.body.append(layer);
  close.focus();
}

export { APP_VER, SITE_URL, showAbout };
