// OCR bridge benchmark: 10 rendered A4 pages recognised through the host's /api/ocr against the
// same tesseract command run directly on the same pictures, in the same script.
//
//   node bench/ocr/bench.mjs [--runs N] [--lang fr|en] [--omp-default]
//
// Needs build/ondrafel (cmake --build build), pdftoppm and tesseract with its French and English data.
// Pictures go to build/bench-ocr/ (kept between runs). Each page is run both ways once per round, in
// alternating order, so that drift of the machine's load falls on both sides alike.
import { spawn, spawnSync } from 'node:child_process';
import { existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { request } from 'node:http';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { fileURLToPath } from 'node:url';

const here = fileURLToPath(new URL('.', import.meta.url));
const repo = join(here, '..', '..');
const out = join(repo, 'build', 'bench-ocr');
const host = join(repo, 'build', 'ondrafel');

const WORDS = ('le la les un une des et ou mais donc car ni que qui quoi dont où facture montant total client ' +
  'commande livraison adresse date paiement conditions générales article quantité prix unitaire remise taxe ' +
  'société numéro référence échéance banque virement chèque merci votre notre pour avec sans sous sur dans').split(' ');

/** A 10-page A4 PDF of justified-looking text lines, deterministic. */
async function makePdf() {
  const { PDFDocument, StandardFonts } = await import('pdf-lib');
  const doc = await PDFDocument.create();
  const font = await doc.embedFont(StandardFonts.Helvetica);
  let seed = 12345;
  const rand = () => ((seed = (seed * 1103515245 + 12345) % 2147483648) / 2147483648);
  for (let p = 0; p < 10; p++) {
    const page = doc.addPage([595, 842]);
    page.drawText(`Page ${p + 1} : relevé de compte`, { x: 60, y: 780, size: 18, font });
    for (let l = 0; l < 40; l++) {
      let line = '';
      while (font.widthOfTextAtSize(`${line} xxxxxxxxxx`, 11) < 470) line += `${line ? ' ' : ''}${WORDS[Math.floor(rand() * WORDS.length)]}`;
      page.drawText(line, { x: 60, y: 740 - l * 16.5, size: 11, font });
    }
  }
  return doc.save();
}

/** A blank 100 × 50 point page: the engine finds nothing, so its time is mostly its fixed cost. */
async function makeBlankPdf() {
  const { PDFDocument } = await import('pdf-lib');
  const doc = await PDFDocument.create();
  doc.addPage([100, 50]);
  return doc.save();
}

function blankPicture() {
  const jpg = join(out, 'blank.jpg');
  if (!existsSync(jpg)) {
    const r = spawnSync('pdftoppm', ['-jpeg', '-r', '144', '-singlefile', join(out, 'blank.pdf'), join(out, 'blank')]);
    if (r.status !== 0) throw new Error(`pdftoppm: ${r.stderr}`);
  }
  return jpg;
}

function pictures() {
  mkdirSync(out, { recursive: true });
  const pdf = join(out, 'pages.pdf');
  if (!existsSync(pdf)) throw new Error('no PDF');
  const have = readdirSync(out).filter((f) => /^page-\d+\.jpg$/.test(f));
  if (have.length !== 10) {
    // As the page sends them: the longer side at 2600 pixels, JPEG quality 92.
    const r = spawnSync('pdftoppm', ['-jpeg', '-jpegopt', 'quality=92', '-scale-to', '2600', pdf, join(out, 'page')]);
    if (r.status !== 0) throw new Error(`pdftoppm: ${r.stderr}`);
  }
  return readdirSync(out).filter((f) => /^page-\d+\.jpg$/.test(f)).sort().map((f) => join(out, f));
}

function startHost() {
  const data = mkdtempSync(join(tmpdir(), 'ondrafel-bench-ocr-'));
  const child = spawn(host, ['--nobrowser', '--port=0'], { env: { ...process.env, ONDRAFEL_DATA: data } });
  return new Promise((resolve, reject) => {
    let text = '';
    child.stdout.on('data', (d) => {
      text += d;
      const m = /Ondra Fel : (http:\/\/127\.0\.0\.1:\d+\/)/.exec(text);
      if (m) resolve({ url: m[1], pid: child.pid, stop: () => { child.kill('SIGTERM'); rmSync(data, { recursive: true, force: true }); } });
    });
    child.on('exit', (code) => reject(new Error(`host ended (${code})`)));
  });
}

const TICK_MS = 1000 / Number(spawnSync('getconf', ['CLK_TCK'], { encoding: 'utf8' }).stdout.trim() || 100);

/** CPU time in ms of the host itself and of its children that have ended, from /proc. */
function hostCpu(pid) {
  const f = readFileSync(`/proc/${pid}/stat`, 'utf8');
  const v = f.slice(f.lastIndexOf(')') + 2).split(' ').map(Number);
  // Fields 14-17 of stat (utime, stime, cutime, cstime) are 11-14 after the state field.
  return (v[11] + v[12] + v[13] + v[14]) * TICK_MS;
}

function bare(picture, engineLang) {
  const t0 = performance.now();
  const r = spawnSync('/usr/bin/time', ['-f', '%U %S', 'tesseract', picture, 'stdout', '-l', engineLang, 'tsv'], { encoding: 'utf8', maxBuffer: 1 << 26 });
  const ms = performance.now() - t0;
  if (r.status !== 0) throw new Error(`tesseract: ${r.stderr}`);
  const [user, sys] = r.stderr.trim().split('\n').at(-1).split(' ').map(Number);
  const words = r.stdout.split('\n').filter((row) => row.startsWith('5\t') && row.split('\t').length > 11 && row.split('\t')[11] !== '').length;
  return { ms, cpu: (user + sys) * 1000, words };
}

/** One POST on a fresh connection: a kept-alive one may have been closed by the host meanwhile. */
function post(url, body) {
  return new Promise((resolve, reject) => {
    const req = request(url, { method: 'POST', agent: false, headers: { 'X-Ondrafel': '1', 'Content-Type': 'image/jpeg', 'Content-Length': body.length } }, (res) => {
      const chunks = [];
      res.on('data', (c) => chunks.push(c));
      res.on('end', () => resolve({ status: res.statusCode, text: Buffer.concat(chunks).toString('utf8') }));
    });
    req.on('error', reject);
    req.end(body);
  });
}

async function bridge(h, picture, lang) {
  const body = readFileSync(picture);
  const cpu0 = hostCpu(h.pid);
  const t0 = performance.now();
  const r = await post(`${h.url}api/ocr?lang=${lang}`, body);
  const text = r.text;
  const ms = performance.now() - t0;
  const cpu = hostCpu(h.pid) - cpu0;
  if (r.status !== 200) throw new Error(`/api/ocr ${r.status}: ${text}`);
  const words = JSON.parse(text).lines.reduce((n, l) => n + l.words.length, 0);
  return { ms, cpu, words };
}

async function main() {
  const arg = (name, fallback) => (process.argv.indexOf(name) > 0 ? process.argv[process.argv.indexOf(name) + 1] : fallback);
  const runs = Number(arg('--runs', 1));
  const lang = arg('--lang', 'fr');
  const engineLang = lang === 'en' ? 'eng' : 'fra';
  // One thread per engine run on both sides (the host passes its environment on): on a shared
  // machine, OpenMP's waiting threads make times swing far more than the bridge costs.
  if (!process.argv.includes('--omp-default')) process.env.OMP_THREAD_LIMIT = '1';
  mkdirSync(out, { recursive: true });
  if (!existsSync(join(out, 'pages.pdf'))) writeFileSync(join(out, 'pages.pdf'), await makePdf());
  if (!existsSync(join(out, 'blank.pdf'))) writeFileSync(join(out, 'blank.pdf'), await makeBlankPdf());
  const pics = pictures();
  const blank = blankPicture();
  const h = await startHost();
  try {
    await bridge(h, pics[0], lang); // warm-up: page cache and the engine's data files, both sides
    bare(pics[0], engineLang);
    const rows = pics.map((p) => ({ page: p.split('/').at(-1), bare: 0, bridge: 0, bareCpu: 0, bridgeCpu: 0, bareWords: 0, bridgeWords: 0 }));
    for (let run = 0; run < runs; run++) {
      for (let i = 0; i < pics.length; i++) {
        const order = (i + run) % 2 === 0 ? ['bare', 'bridge'] : ['bridge', 'bare'];
        for (const side of order) {
          const m = side === 'bare' ? bare(pics[i], engineLang) : await bridge(h, pics[i], lang);
          rows[i][side] += m.ms / runs;
          rows[i][`${side}Cpu`] += m.cpu / runs;
          rows[i][`${side}Words`] = m.words;
        }
      }
    }
    const sum = (k) => rows.reduce((s, r) => s + r[k], 0);
    const version = spawnSync('tesseract', ['--version'], { encoding: 'utf8' }).stdout.split('\n')[0];
    console.log(`${version}; language ${engineLang}; ${pics.length} pages; ${runs} round(s); times are means per page`);
    console.log('| page | tesseract ms | /api/ocr ms | wall ratio | tesseract CPU ms | host + engine CPU ms | CPU ratio | words (bare / bridge) |');
    console.log('|---|---|---|---|---|---|---|---|');
    const line = (name, r) =>
      console.log(`| ${name} | ${r.bare.toFixed(0)} | ${r.bridge.toFixed(0)} | ${(r.bridge / r.bare).toFixed(3)} | ${r.bareCpu.toFixed(0)} | ${r.bridgeCpu.toFixed(0)} | ${(r.bridgeCpu / r.bareCpu).toFixed(3)} | ${r.bareWords} / ${r.bridgeWords} |`);
    for (const r of rows) line(r.page, r);
    const all = Object.fromEntries(['bare', 'bridge', 'bareCpu', 'bridgeCpu', 'bareWords', 'bridgeWords'].map((k) => [k, sum(k)]));
    line('all', all);
    console.log(`ratio bridge / bare engine: wall ${(all.bridge / all.bare).toFixed(3)}, CPU ${(all.bridgeCpu / all.bareCpu).toFixed(3)} (goal: at most 1.1)`);

    // The bridge's fixed cost per call, on a picture with nothing to read (median of 20 each way).
    const median = (xs) => [...xs].sort((a, b) => a - b)[Math.floor(xs.length / 2)];
    const small = { bare: [], bridge: [] };
    for (let i = 0; i < 20; i++) {
      small.bare.push(bare(blank, engineLang).ms);
      small.bridge.push((await bridge(h, blank, lang)).ms);
    }
    const b = median(small.bare), g = median(small.bridge);
    console.log(`blank ${readFileSync(blank).length}-byte picture, medians of 20: tesseract ${b.toFixed(1)} ms, /api/ocr ${g.toFixed(1)} ms, fixed cost of the bridge ${(g - b).toFixed(1)} ms per call`);
  } finally {
    h.stop();
  }
}

await main();
