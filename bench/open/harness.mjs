// Pieces shared by the opening benchmark and the heap census: the generated documents, the host
// binary started on a private data folder, Chromium, and the probes run inside either page.
import { spawn } from "node:child_process";
import { existsSync, mkdirSync, mkdtempSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join, resolve } from "node:path";
import { fileURLToPath } from "node:url";
import { PDFDocument, StandardFonts } from "pdf-lib";
import { chromium } from "playwright-core";
import { CHROMIUM_ARGS, CHROMIUM_PATH } from "../../tests/e2e/support/chromium.mjs";

export const repo = resolve(fileURLToPath(new URL(".", import.meta.url)), "../..");
const out = join(repo, "build", "bench-open");
const hostBin = process.env.ONDRAFEL_BIN || join(repo, "build", "ondrafel");
export const VIEWPORT = { width: 1380, height: 900 };


// ---- documents ----------------------------------------------------------------------------------

async function textPdf(pages) {
  const doc = await PDFDocument.create({ updateMetadata: false });
  const font = await doc.embedFont(StandardFonts.Helvetica);
  for (let i = 1; i <= pages; i++) {
    const page = doc.addPage([595, 842]);
    page.drawText(`Page ${i} sur ${pages}`, { x: 60, y: 770, size: 22, font });
    for (let l = 0; l < 40; l++) {
      const text = `Ligne ${l + 1} de la page ${i} : un texte ordinaire pour remplir la page, sans rien de spécial.`;
      page.drawText(text, { x: 60, y: 730 - l * 16, size: 10, font });
    }
  }
  return doc.save();
}

export async function documents() {
  mkdirSync(out, { recursive: true });
  const docs = [];
  for (const pages of [10, 1000]) {
    const file = join(out, `text-${pages}.pdf`);
    if (!existsSync(file)) writeFileSync(file, await textPdf(pages));
    docs.push({ pages, file, label: `${pages} pages`, size: statSync(file).size });
  }
  return docs;
}

// ---- our page: the real host --------------------------------------------------------------------

export async function startHost() {
  if (!existsSync(hostBin)) throw new Error(`${hostBin} is missing: build it first (cmake --build build)`);
  const dir = mkdtempSync(join(tmpdir(), "ondrafel-bench-"));
  const proc = spawn(hostBin, ["--nobrowser", "--port=0"], {
    env: { ...process.env, ONDRAFEL_DATA: join(dir, "data") },
    stdio: ["ignore", "pipe", "pipe"],
  });
  let text = "";
  const url = await new Promise((resolveUrl, reject) => {
    const timer = setTimeout(() => reject(new Error(`host printed no address:\n${text}`)), 15000);
    proc.stdout.on("data", (c) => {
      text += c;
      const m = /Ondra Fel : (http:\/\/127\.0\.0\.1:\d+\/)/.exec(text);
      if (m) {
        clearTimeout(timer);
        resolveUrl(m[1]);
      }
    });
    proc.on("exit", (code) => reject(new Error(`host ended (${code}):\n${text}`)));
  });
  return {
    url,
    open: (paths) =>
      fetch(new URL("/api/open", url), { method: "POST", headers: { "X-Ondrafel": "1" }, body: JSON.stringify(paths) }),
    stop: async () => {
      if (proc.exitCode === null) {
        proc.kill("SIGKILL");
        await new Promise((r) => proc.once("exit", r));
      }
      rmSync(dir, { recursive: true, force: true });
    },
  };
}

// ---- generic probes, run inside either page ---------------------------------------------------

// Watches every animation frame for the first wide canvas holding a non-white pixel; records the
// wall-clock time (ms since the epoch) in window.__paintedAt.
export function installPaintProbe() {
  const probe = document.createElement("canvas");
  probe.width = 200;
  probe.height = 280;
  const ctx = probe.getContext("2d", { willReadFrequently: true });
  const painted = (cv) => {
    if (!cv.width || !cv.height || cv.getBoundingClientRect().width < 200) return false;
    ctx.fillStyle = "#fff";
    ctx.fillRect(0, 0, probe.width, probe.height);
    try {
      ctx.drawImage(cv, 0, 0, probe.width, probe.height);
    } catch {
      return false;
    }
    const px = ctx.getImageData(0, 0, probe.width, probe.height).data;
    for (let i = 0; i < px.length; i += 4) if (px[i] < 245 || px[i + 1] < 245 || px[i + 2] < 245) return true;
    return false;
  };
  const tick = () => {
    for (const cv of document.querySelectorAll("canvas")) {
      if (painted(cv)) {
        window.__paintedAt = performance.timeOrigin + performance.now();
        return;
      }
    }
    requestAnimationFrame(tick);
  };
  requestAnimationFrame(tick);
}

// Scrolls the element with the largest scroll range (overflow auto or scroll, or the document) one
// view height per step, every `stepMs`, down to the end and back up; keeps the peak canvas memory
// (width × height × 4 of the canvases in the document) in window.__canvasPeak. Answers the number
// of steps, 0 when nothing scrolls.
export async function scrollThrough([stepMs, stride]) {
  let s = document.scrollingElement;
  let range = s ? s.scrollHeight - s.clientHeight : 0;
  for (const el of document.querySelectorAll("*")) {
    const oy = getComputedStyle(el).overflowY;
    if (oy !== "auto" && oy !== "scroll") continue;
    const r = el.scrollHeight - el.clientHeight;
    if (r > range) {
      s = el;
      range = r;
    }
  }
  const canvasBytes = () => {
    let sum = 0;
    for (const cv of document.querySelectorAll("canvas")) sum += cv.width * cv.height * 4;
    return sum;
  };
  window.__canvasPeak = canvasBytes();
  if (range <= 0) return 0;
  const pause = (ms) => new Promise((r) => setTimeout(r, ms));
  let steps = 0;
  for (const dir of [1, -1]) {
    for (;;) {
      s.scrollTop += dir * stride * s.clientHeight;
      steps++;
      window.__scrollAt = `${dir > 0 ? "down" : "up"}, ${Math.round((100 * s.scrollTop) / range)} %`;
      await pause(stepMs);
      window.__canvasPeak = Math.max(window.__canvasPeak, canvasBytes());
      const end = s.scrollHeight - s.clientHeight;
      if ((dir > 0 && s.scrollTop >= end - 1) || (dir < 0 && s.scrollTop <= 0)) break;
    }
    await pause(500);
    window.__canvasPeak = Math.max(window.__canvasPeak, canvasBytes());
  }
  return steps;
}

export function launchBrowser() {
  return chromium.launch({
    executablePath: CHROMIUM_PATH,
    headless: true,
    args: CHROMIUM_ARGS,
  });
}
