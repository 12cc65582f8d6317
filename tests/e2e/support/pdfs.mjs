// Small PDFs made on the fly with pdf-lib, written to a temporary folder.
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { PDFDocument, StandardFonts, rgb } from "pdf-lib";

export function tempDir(prefix = "ondrafel-pdf-") {
  return fs.mkdtempSync(path.join(os.tmpdir(), prefix));
}

// A PDF of `pages` A4 pages, each with a heading and a few lines of Helvetica text.
export async function textPdf({ pages = 1, title = "Ondra Fel", lines = 3, size = [595.28, 841.89] } = {}) {
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  for (let i = 1; i <= pages; i++) {
    const page = doc.addPage(size);
    page.drawText(`${title} — page ${i}`, { x: 60, y: size[1] - 80, size: 24, font, color: rgb(0, 0, 0) });
    for (let l = 0; l < lines; l++) {
      page.drawText(`Ligne ${l + 1} de la page ${i} : texte de démonstration.`, {
        x: 60,
        y: size[1] - 130 - l * 20,
        size: 12,
        font,
      });
    }
  }
  return doc.save();
}

export async function writePdf(dir, name, bytes) {
  const file = path.join(dir, name);
  fs.writeFileSync(file, bytes);
  return file;
}
