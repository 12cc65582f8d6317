// Heap census: what our page's JS heap holds after scrolling a document end to end and back.
// Takes a heap snapshot over CDP (which collects garbage first) and lists the constructors with the
// largest total self size, with their counts; a few of our own records are counted by name.
//
//   node bench/open/heap.mjs [--pages 10|1000] [--stride K] [--step-ms MS] [--top N] [--save FILE]
//
// --save keeps the snapshot (Chromium's DevTools opens it, Memory tab) to follow retainers.
//
// Needs the host built, like bench.mjs (ONDRAFEL_BIN to use another binary).
import { writeFileSync } from "node:fs";
import { documents, installPaintProbe, launchBrowser, scrollThrough, startHost, VIEWPORT } from "./harness.mjs";

const args = process.argv.slice(2);
const opt = (name, dflt) => {
  const i = args.indexOf(`--${name}`);
  return i >= 0 && i + 1 < args.length ? args[i + 1] : dflt;
};
const PAGES = Number(opt("pages", 1000));
const STRIDE = Number(opt("stride", 4));
const STEP_MS = Number(opt("step-ms", 25));
const TOP = Number(opt("top", 25));
const SAVE = opt("save", "");
const mb = (b) => (b / 1048576).toFixed(2);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

/** Self size and count per constructor name, from a parsed .heapsnapshot. */
function census(snap) {
  const { node_fields: fields, node_types: types } = snap.snapshot.meta;
  const width = fields.length;
  const iType = fields.indexOf("type");
  const iName = fields.indexOf("name");
  const iSize = fields.indexOf("self_size");
  const typeNames = types[iType];
  const by = new Map();
  let total = 0;
  for (let i = 0; i < snap.nodes.length; i += width) {
    const type = typeNames[snap.nodes[i + iType]];
    const size = snap.nodes[i + iSize];
    total += size;
    const name =
      type === "object" || type === "closure" || type === "native"
        ? `${type === "native" ? "(native) " : ""}${snap.strings[snap.nodes[i + iName]].slice(0, 60)}`
        : `(${type})`;
    const e = by.get(name) || { name, size: 0, count: 0 };
    e.size += size;
    e.count += 1;
    by.set(name, e);
  }
  return { total, rows: [...by.values()].sort((a, b) => b.size - a.size) };
}

async function snapshot(cdp) {
  const chunks = [];
  const onChunk = (e) => chunks.push(e.chunk);
  cdp.on("HeapProfiler.addHeapSnapshotChunk", onChunk);
  await cdp.send("HeapProfiler.enable");
  await cdp.send("HeapProfiler.takeHeapSnapshot", { reportProgress: false });
  cdp.off("HeapProfiler.addHeapSnapshotChunk", onChunk);
  return JSON.parse(chunks.join(""));
}

const docs = await documents();
const doc = docs.find((d) => d.pages === PAGES) || docs.at(-1);
const browser = await launchBrowser();
const host = await startHost();
try {
  const context = await browser.newContext({ viewport: VIEWPORT });
  const page = await context.newPage();
  const cdp = await context.newCDPSession(page);
  await cdp.send("Performance.enable");
  await page.goto(host.url);
  await page.evaluate(installPaintProbe);
  await host.open([doc.file]);
  await page.waitForFunction(() => window.__paintedAt, null, { timeout: 120000 });
  const steps = await page.evaluate(scrollThrough, [STEP_MS, STRIDE]);
  await sleep(1000);
  const { metrics } = await cdp.send("Performance.getMetrics");
  const used = metrics.find((m) => m.name === "JSHeapUsedSize")?.value ?? 0;
  const snap = await snapshot(cdp);
  if (SAVE) writeFileSync(SAVE, JSON.stringify(snap));
  const { total, rows } = census(snap);
  console.log(`${doc.label}, ${steps} scroll steps; JSHeapUsedSize before the snapshot ${mb(used)} MB, live after collection ${mb(total)} MB\n`);
  console.log("| constructor | count | self MB |\n|---|---|---|");
  for (const r of rows.slice(0, TOP)) console.log(`| ${r.name} | ${r.count} | ${mb(r.size)} |`);
  await context.close();
} finally {
  await browser.close();
  await host.stop();
}
