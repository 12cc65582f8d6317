// The page script: starts the interface once pdf.js is ready (the document loads this last).
import { initAnnots } from "./annots.js";
import { initFonts } from "./fonts.js";
import { initInput } from "./input.js";
import { initOpening } from "./opening.js";
import { initRender } from "./render.js";
import { initSave } from "./save.js";
import { initShell } from "./shell.js";
import { initTabs } from "./tabs.js";

initShell();
initTabs();
initRender();
initInput();
initAnnots();
initSave();
initFonts();
initOpening();
