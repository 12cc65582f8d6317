// Loading: names, the PDF check, failure messages, the scan test's sampling, the one load queue,
// and the repair of a file cut short, checked by opening the result with pdf.js.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { plainPdf, truncated, wholePages } from "../fixtures/loading/fixtures.mjs";
import { dropPlan } from "../../web/input.js";
import { loadErrorMessage, looksScanned, scanPages } from "../../web/loader.js";
import { docName, isPdfFile } from "../../web/opening.js";
import { salvagePdf } from "../../web/salvage.js";
import { makeQueue } from "../../web/queue.js";

// pdf.js's legacy build needs this in Node 20.
ArrayBuffer.prototype.transferToFixedLength ??= function (length = this.byteLength) {
  const copy = new ArrayBuffer(length);
  new Uint8Array(copy).set(new Uint8Array(this, 0, Math.min(length, this.byteLength)));
  return copy;
};
const pdfjs = await import("pdfjs-dist/legacy/build/pdf.mjs");

function open(bytes) {
  return pdfjs.getDocument({ data: Uint8Array.from(bytes), isEvalSupported: false, verbosity: 0 }).promise;
}

async function firstLines(pdf) {
  const out = [];
  for (let n = 1; n <= pdf.numPages; n++) out.push((await (await pdf.getPage(n)).getTextContent()).items[0]?.str);
  return out;
}

describe("names and types", () => {
  for (const [file, name] of [
    ["Rapport.pdf", "Rapport"],
    ["Rapport.PDF", "Rapport"],
    [".pdf", "document"],
    ["notes.pdf.pdf", "notes.pdf"],
    ["sans-extension", "sans-extension"],
  ]) {
    test(`${file} opens as ${name}`, () => assert.equal(docName(file), name));
  }

  test("a file is a PDF by its type or its name", () => {
    assert.equal(isPdfFile({ name: "scan", type: "application/pdf" }), true);
    assert.equal(isPdfFile({ name: "scan.Pdf", type: "" }), true);
    assert.equal(isPdfFile({ name: "photo.jpg", type: "image/jpeg" }), false);
  });

  test("a drop opens every PDF and ignores the rest; without a PDF it places the pictures", () => {
    const pdf = { name: "a.pdf", type: "application/pdf" };
    const png = { name: "b.png", type: "image/png" };
    const txt = { name: "c.txt", type: "text/plain" };
    assert.deepEqual(dropPlan([png, pdf, txt, png]), { pdfs: [pdf], images: [] });
    assert.deepEqual(dropPlan([png, txt]), { pdfs: [], images: [png] });
  });
});

describe("failure messages", () => {
  const named = (name, message = "") => Object.assign(new Error(message), { name });
  const NOT_PDF = "Impossible d'ouvrir ce fichier : est-il bien un PDF valide ?";
  const cases = [
    [named("PasswordException"), "Ouverture annulée.", 3600],
    [named("InvalidPDFException"), NOT_PDF, 3600],
    [named("MissingPDFException"), NOT_PDF, 3600],
    [named("UnexpectedResponseException"), NOT_PDF, 3600],
  ];
  for (const [e, msg, ms] of cases) test(e.name, () => assert.deepEqual(loadErrorMessage(e), { msg, ms }));

  test("anything else says what failed, for 7 s", () => {
    const tail = "). Si cela persiste après avoir ouvert plusieurs documents, fermez quelques onglets ou redémarrez l'application.";
    assert.deepEqual(loadErrorMessage(named("UnknownErrorException", "Out of memory")), {
      msg: "Impossible d'ouvrir ce fichier (Out of memory" + tail,
      ms: 7000,
    });
    assert.equal(loadErrorMessage(named("AbortException")).msg, "Impossible d'ouvrir ce fichier (AbortException" + tail);
    assert.equal(loadErrorMessage(null).msg, "Impossible d'ouvrir ce fichier (erreur inconnue" + tail);
  });
});

test("the scan test reads the first, middle and last pages once each", () => {
  assert.deepEqual(scanPages(1), [1]);
  assert.deepEqual(scanPages(2), [1, 2]);
  assert.deepEqual(scanPages(7), [1, 4, 7]);
  assert.equal(looksScanned(44, 3), true);
  assert.equal(looksScanned(45, 3), false);
});

describe("salvagePdf", () => {
  test("rebuilds a file cut to 70 % with its whole pages, in file order", async () => {
    const full = plainPdf({ pages: 10, title: "Texte" });
    const cut = truncated(full, 0.7);
    await assert.rejects(open(cut), { name: "InvalidPDFException" }, "the cut file must not open as it is");
    const fixed = salvagePdf(new Uint8Array(cut));
    const whole = wholePages(full, cut.length);
    assert.ok(whole >= 5 && whole < 10);
    assert.equal(fixed.count, whole);
    const pdf = await open(fixed.bytes);
    assert.equal(pdf.numPages, whole);
    assert.deepEqual(await firstLines(pdf), Array.from({ length: whole }, (_, i) => `Texte - page ${i + 1}`));
    await pdf.loadingTask.destroy();
  });

  test("leaves out a page object that the cut went through", async () => {
    const full = plainPdf({ pages: 8, title: "Texte" });
    const text = Buffer.from(full).toString("latin1");
    let at = -1;
    for (let i = 0; i < 6; i++) at = text.indexOf("/Type/Page/Parent", at + 1);
    const fixed = salvagePdf(new Uint8Array(full.subarray(0, at + 30)));
    assert.equal(fixed.count, 5);
    const pdf = await open(fixed.bytes);
    assert.deepEqual(await firstLines(pdf), [1, 2, 3, 4, 5].map((n) => `Texte - page ${n}`));
    await pdf.loadingTask.destroy();
  });

  test("drops a half-written object at the end and ignores /Pages dictionaries", () => {
    const text =
      "%PDF-1.4\n1 0 obj\n<</Type/Pages/Kids[2 0 R]/Count 1>>\nendobj\n" +
      "2 0 obj\n<</Type /Page/MediaBox[0 0 10 10]>>\nendobj\n7 0 obj\n<</Type/Page/Parent 1 0 R/Conte";
    const fixed = salvagePdf(new Uint8Array(Buffer.from(text, "latin1")));
    const out = Buffer.from(fixed.bytes).toString("latin1");
    assert.equal(fixed.count, 1, "object 7 was cut: not a page of the new tree");
    assert.ok(!out.includes("/Conte"), "the cut object is gone");
    assert.ok(out.includes("8 0 obj\n<</Type/Catalog/Pages 9 0 R>>\nendobj\n"));
    assert.ok(out.includes("9 0 obj\n<</Type/Pages/Kids[2 0 R]/Count 1>>\nendobj\n"));
    assert.ok(out.endsWith("trailer\n<</Root 8 0 R/Size 10>>\nstartxref\n0\n%%EOF\n"));
  });

  test("answers null when no page object is left", () => {
    assert.equal(salvagePdf(new Uint8Array(Buffer.from("Bonjour, ceci n'est pas un PDF."))), null);
    assert.equal(salvagePdf(new Uint8Array(Buffer.from("%PDF-1.4\n1 0 obj\n<</Type/Catalog>>\nendobj\n"))), null);
  });
});

test("the load queue never interleaves two tasks at their waiting points", async () => {
  const serial = makeQueue();
  const log = [];
  const task = (name, ms) => async () => {
    log.push(name + " start");
    await new Promise((r) => setTimeout(r, ms));
    log.push(name + " end");
    return name;
  };
  const failing = async () => {
    throw new Error("boom");
  };
  const results = await Promise.allSettled([serial(task("a", 30)), serial(failing), serial(task("b", 1))]);
  assert.deepEqual(log, ["a start", "a end", "b start", "b end"]);
  assert.deepEqual(results.map((r) => r.status), ["fulfilled", "rejected", "fulfilled"]);
});
