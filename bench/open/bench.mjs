// Opening and scrolling benchmark: our page (the real host binary) against the stock viewer
// component that pdfjs-dist ships, in the same Chromium, in one run, on a generated 10-page and
// 1,000-page text PDF.
//
//   node bench/open/bench.mjs [--runs N] [--step-ms MS] [--stride K] [--timeout MS] [--dpr D]
//                             [--only ours|reference]
//
// Measured for each viewer and document:
//   - first paint: from handing the document over to the first page painted, detected the same way
//     for both viewers (the first canvas at least 200 CSS px wide that holds a non-white pixel), so
//     nothing depends on either page's DOM; median of N fresh pages (default 3). For our page the
//     hand-off is POST /api/open, which the page picks up at its next heartbeat; the time from the
//     page's request of the file's bytes to the paint is shown beside it.
//   - memory: the largest scrollable element is scrolled end to end and back, one view height per
//     step (K view heights with --stride K); the peak of the JS heap (CDP Performance.getMetrics)
//     and of the canvas memory (the sum of width × height × 4 of the canvases in the document) is
//     kept. A second pass does the same with a forced garbage collection before each heap sample
//     (about once a second): the live heap, without the garbage waiting for the collector.
// Files go to build/bench-open/ and are kept between runs.
import { existsSync, readFileSync, statSync } from "node:fs";
import http from "node:http";
import { extname, join, normalize, sep } from "node:path";
import {
  VIEWPORT, documents, installPaintProbe, launchBrowser, repo, scrollThrough, startHost,
} from "./harness.mjs";

const pdfjsDir = join(repo, "node_modules", "pdfjs-dist");
const args = process.argv.slice(2);
const opt = (name, dflt) => {
  const i = args.indexOf(`--${name}`);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : dflt;
};
const RUNS = Math.max(1, Number(opt("runs", 3)));
const STEP_MS = Number(opt("step-ms", 25));
const STRIDE = Math.max(0.25, Number(opt("stride", 1)));
const TIMEOUT = Number(opt("timeout", 30000));
const DPR = Number(opt("dpr", 1));
const ONLY = opt("only", "");

const sleep = (ms) => new Promise((r) => setTimeout(r, ms));
const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
const mb = (b) => (b / 1048576).toFixed(1);
const log = (...m) => console.error(...m);

// ---- the reference: pdfjs-dist's viewer component on a minimal page ---------------------------

const REFERENCE_HTML = `<!doctype html>
<html><head><meta charset="utf-8"><title>reference</title>
<link rel="stylesheet" href="/pdfjs/web/pdf_viewer.css">
<style>html, body { margin: 0; height: 100%; } #viewerContainer { position: absolute; inset: 0; overflow: auto; background: #ddd; }</style>
</head><body>
<div id="viewerContainer"><div id="viewer" class="pdfViewer"></div></div>
<script type="module">
  import * as pdfjsLib from "/pdfjs/build/pdf.mjs";
  globalThis.pdfjsLib = pdfjsLib;
  const { EventBus, PDFLinkService, PDFViewer } = await import("/pdfjs/web/pdf_viewer.mjs");
  pdfjsLib.GlobalWorkerOptions.workerSrc = "/pdfjs/build/pdf.worker.mjs";
  const abs = (p) => new URL(p, location.href).href;
  const eventBus = new EventBus();
  const linkService = new PDFLinkService({ eventBus });
  const container = document.getElementById("viewerContainer");
  const viewer = new PDFViewer({ container, eventBus, linkService });
  linkService.setViewer(viewer);
  // Same zoom as our page gets at load on this window (page width, capped at 150 %).
  eventBus.on("pagesinit", () => { viewer.currentScaleValue = "1.5"; });
  window.openDoc = async (url) => {
    const data = await (await fetch(url)).arrayBuffer();
    const doc = await pdfjsLib.getDocument({
      data,
      cMapUrl: abs("/pdfjs/cmaps/"),
      cMapPacked: true,
      standardFontDataUrl: abs("/pdfjs/standard_fonts/"),
      wasmUrl: abs("/pdfjs/wasm/"),
      iccUrl: abs("/pdfjs/iccs/"),
    }).promise;
    viewer.setDocument(doc);
    linkService.setDocument(doc);
  };
  window.viewerReady = true;
</script></body></html>`;

const TYPES = {
  ".mjs": "text/javascript",
  ".js": "text/javascript",
  ".css": "text/css",
  ".svg": "image/svg+xml",
  ".wasm": "application/wasm",
  ".pdf": "application/pdf",
  ".json": "application/json",
};

// A tiny loopback server: the reference page, pdfjs-dist's files and the benchmark documents.
function startReferenceServer(docs) {
  const server = http.createServer((req, res) => {
    const url = new URL(req.url, "http://127.0.0.1");
    let file = null;
    if (url.pathname === "/") {
      res.writeHead(200, { "content-type": "text/html; charset=utf-8" });
      res.end(REFERENCE_HTML);
      return;
    }
    if (url.pathname.startsWith("/pdfjs/")) {
      const p = normalize(join(pdfjsDir, decodeURIComponent(url.pathname.slice("/pdfjs/".length))));
      if (p.startsWith(pdfjsDir + sep)) file = p;
    } else if (url.pathname.startsWith("/doc/")) {
      const d = docs.find((x) => url.pathname === `/doc/${x.pages}.pdf`);
      if (d) file = d.file;
    }
    if (!file || !existsSync(file) || !statSync(file).isFile()) {
      res.writeHead(404).end("not found");
      return;
    }
    res.writeHead(200, { "content-type": TYPES[extname(file)] || "application/octet-stream" });
    res.end(readFileSync(file));
  });
  return new Promise((r) => server.listen(0, "127.0.0.1", () => r(server)));
}

// ---- measuring ----------------------------------------------------------------------------------

async function newPage(browser) {
  const context = await browser.newContext({ viewport: VIEWPORT, deviceScaleFactor: DPR });
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send("Performance.enable");
  return { context, page, cdp };
}

async function heapUsed(cdp) {
  const { metrics } = await cdp.send("Performance.getMetrics");
  return metrics.find((m) => m.name === "JSHeapUsedSize")?.value ?? 0;
}

async function waitPainted(page) {
  const deadline = Date.now() + TIMEOUT;
  while (Date.now() < deadline) {
    const at = await page.evaluate(() => window.__paintedAt ?? null);
    if (at) return at;
    await sleep(20);
  }
  return null;
}

/**
 * Scrolls end to end and back while sampling the JS heap; answers the peaks seen. With `collect`,
 * each sample follows a forced garbage collection: the heap the page really holds, without the
 * garbage that waits for the collector (whose amount depends on when it last ran, not on the page).
 */
async function scrollPeaks(page, cdp, collect = false) {
  const sample = async () => {
    if (collect) await cdp.send("HeapProfiler.collectGarbage");
    return heapUsed(cdp);
  };
  if (collect) await cdp.send("HeapProfiler.enable");
  let heap = await sample();
  let done = false;
  const scrolling = page.evaluate(scrollThrough, [STEP_MS, STRIDE]).finally(() => (done = true));
  let told = Date.now();
  while (!done) {
    await sleep(collect ? 1000 : 200);
    heap = Math.max(heap, await sample().catch(() => 0));
    if (Date.now() - told > 15000) {
      told = Date.now();
      log(`    scrolling: ${await page.evaluate(() => window.__scrollAt).catch(() => "?")}`);
    }
  }
  const steps = await scrolling;
  heap = Math.max(heap, await sample());
  const canvas = await page.evaluate(() => window.__canvasPeak);
  // The two peaks may fall at different moments: their sum bounds the page's peak from above.
  return { heap, canvas, total: heap + canvas, steps, scrolled: steps > 0 };
}

async function measureReference(browser, server, doc, withMemory) {
  const { context, page, cdp } = await newPage(browser);
  try {
    const base = `http://127.0.0.1:${server.address().port}/`;
    log(`  reference, ${doc.label}: loading the viewer`);
    await page.goto(base);
    await page.waitForFunction(() => window.viewerReady === true);
    await page.evaluate(installPaintProbe);
    const t0 = Date.now();
    await page.evaluate((url) => window.openDoc(url), `${base}doc/${doc.pages}.pdf`);
    const at = await waitPainted(page);
    log(`  reference, ${doc.label}: ${at ? "painted" : "no paint"}${at && withMemory ? ", scrolling" : ""}`);
    const result = { paint: at ? at - t0 : null, fromBytes: null };
    if (at && withMemory) {
      result.memory = await scrollPeaks(page, cdp);
      result.live = await scrollPeaks(page, cdp, true);
    }
    return result;
  } finally {
    await context.close();
  }
}

async function measureOurs(browser, host, doc, withMemory) {
  const { context, page, cdp } = await newPage(browser);
  try {
    let bytesAt = null;
    page.on("request", (req) => {
      if (bytesAt === null && new URL(req.url()).pathname.startsWith("/api/file/")) bytesAt = Date.now();
    });
    await page.goto(host.url);
    await page.waitForLoadState("load");
    await page.evaluate(installPaintProbe);
    const t0 = Date.now();
    const r = await host.open([doc.file]);
    if (!r.ok) throw new Error(`/api/open answered ${r.status}`);
    const at = await waitPainted(page);
    const result = { paint: at ? at - t0 : null, fromBytes: at && bytesAt ? at - bytesAt : null, bytesAsked: bytesAt !== null };
    if (at && withMemory) {
      result.memory = await scrollPeaks(page, cdp);
      result.live = await scrollPeaks(page, cdp, true);
    }
    return result;
  } finally {
    await context.close();
  }
}

async function measureAll(name, docs, measure) {
  const rows = [];
  for (const doc of docs) {
    const runs = [];
    for (let i = 0; i < RUNS; i++) {
      const r = await measure(doc, i === RUNS - 1);
      runs.push(r);
      if (r.paint === null) break; // not painting: no point in waiting again
    }
    const painted = runs.filter((r) => r.paint !== null);
    const row = {
      viewer: name,
      doc,
      paint: painted.length === runs.length ? median(painted.map((r) => r.paint)) : null,
      fromBytes: painted.every((r) => r.fromBytes !== null) && painted.length ? median(painted.map((r) => r.fromBytes)) : null,
      bytesAsked: runs.some((r) => r.bytesAsked),
      memory: runs.at(-1).memory ?? null,
      live: runs.at(-1).live ?? null,
    };
    rows.push(row);
    log(`  ${name}, ${doc.label}: ${row.paint === null ? `no paint in ${TIMEOUT / 1000} s` : `${Math.round(row.paint)} ms`}`);
  }
  return rows;
}

// ---- report -------------------------------------------------------------------------------------

function cell(v, f = (x) => String(Math.round(x))) {
  return v === null || v === undefined ? "—" : f(v);
}

function ratio(a, b) {
  return a && b ? (a / b).toFixed(2) : "n/a";
}

function report(rows) {
  console.log(`\n${RUNS} run(s), window ${VIEWPORT.width}×${VIEWPORT.height}, device pixel ratio ${DPR}, scroll step of ${STRIDE} view height(s) every ${STEP_MS} ms\n`);
  console.log(
    "| viewer | document | first paint ms | bytes asked → paint ms | peak JS heap MB | peak canvas MB | peak total MB | peak live JS heap MB | peak live total MB | scroll steps |",
  );
  console.log("|---|---|---|---|---|---|---|---|---|---|");
  for (const r of rows) {
    const m = r.memory;
    const l = r.live;
    const paint = r.paint === null ? `no paint in ${TIMEOUT / 1000} s` : Math.round(r.paint);
    console.log(
      `| ${r.viewer} | ${r.doc.label} (${mb(r.doc.size)} MB) | ${paint} | ${cell(r.fromBytes)} | ${cell(m?.heap, mb)} | ${cell(m?.canvas, mb)} | ${cell(m?.total, mb)} | ${cell(l?.heap, mb)} | ${cell(l?.total, mb)} | ${m ? (m.scrolled ? m.steps : "nothing scrolls") : "—"} |`,
    );
  }
  const get = (viewer, pages) => rows.find((r) => r.viewer === viewer && r.doc.pages === pages);
  const ours10 = get("ours", 10);
  const ours1k = get("ours", 1000);
  const ref10 = get("reference", 10);
  const ref1k = get("reference", 1000);
  console.log("\nRatios (goal in brackets):");
  console.log(`- ours, first paint 1,000 / 10 pages: ${ratio(ours1k?.paint, ours10?.paint)} (≤ 1.3)`);
  console.log(`- ours / reference, first paint of 1,000 pages: ${ratio(ours1k?.paint, ref1k?.paint)} (≤ 1.0)`);
  console.log(`  same, from the page's request of the bytes: ${ratio(ours1k?.fromBytes, ref1k?.paint)}`);
  console.log(`- ours, peak memory 1,000 / 10 pages: ${ratio(ours1k?.memory?.total, ours10?.memory?.total)} (≤ 2)`);
  console.log(`  same, live memory (heap sampled after forced collections): ${ratio(ours1k?.live?.total, ours10?.live?.total)}`);
  console.log(`- reference, first paint 1,000 / 10 pages: ${ratio(ref1k?.paint, ref10?.paint)}`);
  console.log(`- reference, peak memory 1,000 / 10 pages: ${ratio(ref1k?.memory?.total, ref10?.memory?.total)}`);
  console.log(`  same, live memory: ${ratio(ref1k?.live?.total, ref10?.live?.total)}`);
  for (const r of [ours10, ours1k]) {
    if (r && r.paint === null) {
      const why = r.bytesAsked ? "it asked for the bytes but" : "it never asked for the document's bytes and";
      console.log(`\nOur page, ${r.doc.label}: ${why} painted nothing within ${TIMEOUT / 1000} s (not rendered yet).`);
    }
  }
}

// ---- main ---------------------------------------------------------------------------------------

log("generating the documents (once)");
const docs = await documents();
log("starting Chromium");
const browser = await launchBrowser();
const rows = [];
let server = null;
let host = null;
try {
  if (ONLY !== "ours") {
    server = await startReferenceServer(docs);
    rows.push(...(await measureAll("reference", docs, (doc, mem) => measureReference(browser, server, doc, mem))));
  }
  if (ONLY !== "reference") {
    host = await startHost();
    rows.push(...(await measureAll("ours", docs, (doc, mem) => measureOurs(browser, host, doc, mem))));
  }
} finally {
  await browser.close();
  if (server) server.close();
  if (host) await host.stop();
}
report(rows);
