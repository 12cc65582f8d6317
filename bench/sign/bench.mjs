// Signing and verification benchmark: our engine against poppler's pdfsig and the bare SHA-256 of
// openssl, on a generated 100 MB PDF with a few large pictures and a 5,000-page text PDF.
//
//   node bench/sign/bench.mjs [--runs N]
//
// Files go to build/bench-sign/. Each of our measurements runs in a fresh Node process, so that its
// peak memory (maximum resident set size) is its own; times are medians of N runs (default 3).
import { spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, readFileSync, statSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = fileURLToPath(new URL('.', import.meta.url));
const repo = join(here, '..', '..');
const out = join(repo, 'build', 'bench-sign');
const self = fileURLToPath(import.meta.url);

async function worker(op, file) {
  const { loadEngine } = await import('../../tests/fixtures/sign/helpers.mjs');
  const PS = await loadEngine();
  const ident = await PS.makeIdentity({ name: 'Bench' });
  // A plain Uint8Array, as the page has: not a Node Buffer, whose slice() does not copy.
  const buf = readFileSync(file);
  const bytes = new Uint8Array(buf.length);
  bytes.set(buf);
  const rssBefore = process.memoryUsage().rss;
  const t0 = performance.now();
  let result;
  if (op === 'sign') result = (await PS.sign(bytes, { page: 1, rect: [50, 50, 250, 110] }, ident)).bytes;
  else if (op === 'verify') result = await PS.listSignatures(bytes);
  else if (op === 'copy') {
    result = new Uint8Array(bytes.length);
    result.set(bytes);
  }
  const ms = performance.now() - t0;
  if (op === 'sign') writeFileSync(`${file}.ours.pdf`, result);
  if (op === 'verify' && !result.every((r) => r.state === 'ok' || r.state === 'extended')) throw new Error('not valid');
  const peak = process.resourceUsage().maxRSS * 1024;
  process.stdout.write(JSON.stringify({ ms, peak, rssBefore, fileSize: bytes.length }));
}

function median(xs) {
  const s = [...xs].sort((a, b) => a - b);
  return s[Math.floor(s.length / 2)];
}

/** Wall time and peak memory of a command, through /usr/bin/time. */
function timed(cmd, args) {
  const t0 = performance.now();
  const r = spawnSync('/usr/bin/time', ['-f', '%M', cmd, ...args], { encoding: 'utf8' });
  const ms = performance.now() - t0;
  if (r.status !== 0) throw new Error(`${cmd}: ${r.stderr}`);
  const kb = Number(r.stderr.trim().split('\n').at(-1));
  return { ms, peak: kb * 1024, stdout: r.stdout };
}

function ours(op, file) {
  const t0 = performance.now();
  const r = spawnSync(process.execPath, [self, '--worker', op, file], { encoding: 'utf8', cwd: repo, maxBuffer: 1 << 20 });
  const wall = performance.now() - t0;
  if (r.status !== 0) throw new Error(`${op}: ${r.stderr}`);
  return { ...JSON.parse(r.stdout), wall };
}

async function main() {
  const runsArg = process.argv.indexOf('--runs');
  const runs = runsArg > 0 ? Number(process.argv[runsArg + 1]) : 3;
  mkdirSync(out, { recursive: true });
  const files = { 'big-images.pdf': 'bigImagePdf', 'pages-5000.pdf': 'manyPagesPdf' };
  const fx = await import('../../tests/fixtures/sign/make-fixtures.mjs');
  for (const [name, fn] of Object.entries(files)) {
    const f = join(out, name);
    if (!existsSync(f)) writeFileSync(f, await fx[fn]());
  }
  const nss = join(out, 'nss');
  if (!existsSync(join(nss, 'cert9.db'))) {
    mkdirSync(nss, { recursive: true });
    const { makeNssDb } = await import('../../tests/fixtures/sign/helpers.mjs');
    makeNssDb(nss);
  }

  const rows = [];
  for (const name of Object.keys(files)) {
    const f = join(out, name);
    const size = statSync(f).size;
    const m = { sign: [], signWall: [], signPeak: [], verify: [], verifyPeak: [], pdfsig: [], pdfsigPeak: [], pdfsigVerify: [], dgst: [], copy: [] };
    for (let i = 0; i < runs; i++) {
      const s = ours('sign', f);
      m.sign.push(s.ms);
      m.signWall.push(s.wall);
      m.signPeak.push(s.peak);
      const v = ours('verify', `${f}.ours.pdf`);
      m.verify.push(v.ms);
      m.verifyPeak.push(v.peak);
      m.copy.push(ours('copy', f).ms);
      const p = timed('pdfsig', ['-nssdir', `sql:${nss}`, '-add-signature', '-nick', 'foreign', '-new-signature-field-name', `S${i}`, f, `${f}.pdfsig.pdf`]);
      m.pdfsig.push(p.ms);
      m.pdfsigPeak.push(p.peak);
      m.pdfsigVerify.push(timed('pdfsig', ['-nocert', '-nssdir', `sql:${nss}`, `${f}.ours.pdf`]).ms);
      m.dgst.push(timed('openssl', ['dgst', '-sha256', f]).ms);
    }
    const med = Object.fromEntries(Object.entries(m).map(([k, v]) => [k, median(v)]));
    rows.push({ name, size, ...med });
  }

  const mb = (x) => (x / 1e6).toFixed(0);
  const ms = (x) => x.toFixed(0);
  console.log(`runs: ${runs} (medians); node ${process.version}; ${spawnSync('pdfsig', ['-v'], { encoding: 'utf8' }).stderr.split('\n')[0]}; ${spawnSync('openssl', ['version'], { encoding: 'utf8' }).stdout.trim()}`);
  console.log('| file | size MB | our sign ms (process) | pdfsig -add-signature ms | ratio vs pdfsig | openssl dgst ms | ratio vs dgst | 1 copy of the file ms | our peak MB | pdfsig peak MB | our verify ms | pdfsig verify ms | verify peak MB |');
  console.log('|---|---|---|---|---|---|---|---|---|---|---|---|---|');
  for (const r of rows) {
    console.log(
      `| ${r.name} | ${mb(r.size)} | ${ms(r.sign)} (${ms(r.signWall)}) | ${ms(r.pdfsig)} | ${(r.sign / r.pdfsig).toFixed(2)} (${(r.signWall / r.pdfsig).toFixed(2)}) | ` +
        `${ms(r.dgst)} | ${(r.sign / r.dgst).toFixed(1)} | ${ms(r.copy)} | ${mb(r.signPeak)} | ${mb(r.pdfsigPeak)} | ${ms(r.verify)} | ${ms(r.pdfsigVerify)} | ${mb(r.verifyPeak)} |`,
    );
  }
}

if (process.argv[2] === '--worker') await worker(process.argv[3], process.argv[4]);
else await main();
