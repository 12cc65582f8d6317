// The fixtures every end-to-end test uses: a real host on a free port with its own data folder, and
// a page on it that fails the test on any console error.
//
//   import { test, expect } from "./support/host.mjs";
//   test("…", async ({ app }) => { await app.open([pdfPath]); … });
import { test as base, expect } from "@playwright/test";
import { spawn } from "node:child_process";
import fs from "node:fs";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";

export const ROOT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../..");
export const HOST_BIN = process.env.ONDRAFEL_BIN || path.join(ROOT, "build/ondrafel");

// Starts `ondrafel --nobrowser --port=0` with a private data folder; resolves once it printed its
// address. `stop()` ends it and removes the folder.
// `fileSizeLimit` (bytes) starts it under `prlimit --fsize`, as on a full disk.
export async function startHost({ args = [], env = {}, fileSizeLimit = 0 } = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), "ondrafel-e2e-"));
  const dataDir = path.join(dir, "data");
  const argv = [HOST_BIN, "--nobrowser", "--port=0", ...args];
  if (fileSizeLimit > 0) argv.unshift("prlimit", `--fsize=${fileSizeLimit}`, "--");
  const proc = spawn(argv[0], argv.slice(1), {
    env: { ...process.env, ONDRAFEL_DATA: dataDir, ...env },
    stdio: ["ignore", "pipe", "pipe"],
  });
  let out = "";
  const url = await new Promise((resolve, reject) => {
    const timer = setTimeout(() => reject(new Error(`host printed no address:\n${out}`)), 15_000);
    const onData = (chunk) => {
      out += chunk;
      const m = /Ondra Fel : (http:\/\/127\.0\.0\.1:\d+\/)/.exec(out);
      if (m) {
        clearTimeout(timer);
        resolve(m[1]);
      }
    };
    proc.stdout.on("data", onData);
    proc.stderr.on("data", (c) => (out += c));
    proc.on("exit", (code) => reject(new Error(`host ended (${code}):\n${out}`)));
  });
  const api = async (pathAndQuery, init = {}) =>
    fetch(new URL(pathAndQuery, url), {
      ...init,
      headers: { "X-Ondrafel": "1", ...(init.headers || {}) },
    });
  return {
    url,
    dir,
    dataDir,
    process: proc,
    api,
    // Hands paths over as a second launch would; the page picks them up at its next heartbeat.
    open: (paths) => api("/api/open", { method: "POST", body: JSON.stringify(paths) }),
    stop: async () => {
      if (proc.exitCode === null) {
        proc.kill("SIGKILL");
        await new Promise((r) => proc.once("exit", r));
      }
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}

export const test = base.extend({
  // A running host, stopped after the test.
  host: async ({}, use) => {
    const host = await startHost();
    await use(host);
    await host.stop();
  },
  // Console errors and uncaught exceptions of the page; the test fails if any remain at its end
  // (a test that expects some empties the array).
  consoleErrors: async ({ page }, use, testInfo) => {
    const errors = [];
    page.on("console", (m) => m.type() === "error" && errors.push(m.text()));
    page.on("pageerror", (e) => errors.push(String(e)));
    await use(errors);
    if (testInfo.status === testInfo.expectedStatus) expect(errors, "console errors").toEqual([]);
  },
  // The page loaded from the host, with helpers.
  app: async ({ page, host, consoleErrors }, use) => {
    await page.goto(host.url);
    await use({
      page,
      host,
      consoleErrors,
      open: (paths) => host.open(paths),
    });
  },
});

export { expect };
