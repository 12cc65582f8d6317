// Verification: signatures made here and elsewhere (poppler's pdfsig, openssl cms) are listed and
// checked; tampering is caught; algorithms that cannot be checked are reported as such.
import assert from 'node:assert/strict';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { smallPdf } from '../fixtures/sign/make-fixtures.mjs';
import {
  latin1, loadEngine, makeNssDb, needs, opensslSigner, pdfsigSign, pdfsigVerify, readSignatures, replaceBytes,
  run, tempDir, withCms, withOpensslCms,
} from '../fixtures/sign/helpers.mjs';

const PS = await loadEngine();
const dir = tempDir('pdfsign-verify');
let ident;
let base;
let ours;

before(async () => {
  ident = await PS.makeIdentity({ name: 'Vérificateur' });
  base = await smallPdf({ xref: 'table' });
  ours = (await PS.sign(base, { rect: [50, 600, 250, 660] }, ident)).bytes;
});

after(() => {
  PS._forceJs = false;
});

const states = async (bytes) => (await PS.listSignatures(bytes)).map((r) => r.state);

function flip(bytes, at) {
  const out = new Uint8Array(bytes);
  out[at] ^= 0x01;
  return out;
}

describe('signatures made here', () => {
  test('a signed file lists one ok report, self-signed, with the name and time', async () => {
    const when = new Date(Date.UTC(2031, 5, 7, 8, 9, 10));
    const s = await PS.sign(base, { rect: [0, 0, 100, 40], when }, ident);
    const [r] = await PS.listSignatures(s.bytes);
    assert.equal(r.state, 'ok');
    assert.equal(r.name, 'Vérificateur');
    assert.equal(r.selfSigned, true);
    assert.equal(r.coversAll, true);
    assert.equal(r.order, 0);
    assert.deepEqual(r.when, when);
    assert.equal(r.range[2] + r.range[3], s.bytes.length);
    assert.equal(r.checked, 'integrity and signer key; no chain of trust');
  });

  test('a file without signatures lists nothing', async () => {
    assert.deepEqual(await PS.listSignatures(base), []);
  });

  test('signed twice: the first is extended and the second ok; tampering hits the signatures covering it', async () => {
    const twice = (await PS.sign(ours, { page: 2, rect: [0, 0, 100, 40] }, ident)).bytes;
    assert.deepEqual(await states(twice), ['extended', 'ok']);
    // a byte of the original file: both signatures cover it
    assert.deepEqual(await states(flip(twice, 300)), ['invalid', 'invalid']);
    // a byte of the second update only
    assert.deepEqual(await states(flip(twice, ours.length + 10)), ['extended', 'invalid']);
  });

  test('signing times in 2049 and 2050 read back as written (UTCTime, then GeneralizedTime)', async () => {
    for (const when of [new Date(Date.UTC(2049, 11, 31, 23, 59, 58)), new Date(Date.UTC(2050, 0, 1, 0, 0, 1))]) {
      const s = await PS.sign(base, { when }, ident);
      assert.deepEqual((await PS.listSignatures(s.bytes))[0].when, when);
    }
    const p = PS._internal.parseSigningTime;
    assert.deepEqual(p('491231235959Z'), new Date(Date.UTC(2049, 11, 31, 23, 59, 59)));
    assert.deepEqual(p('500101000000Z'), new Date(Date.UTC(1950, 0, 1)));
    assert.deepEqual(p('5001010000Z'), new Date(Date.UTC(1950, 0, 1)));
    assert.deepEqual(p('20500101000000Z'), new Date(Date.UTC(2050, 0, 1)));
  });

  test('a byte range past the end of the file is invalid, without an exception', async () => {
    const t = latin1(ours);
    const m = /\/ByteRange\[0 (\d{10}) (\d{10}) (\d{10})\]/.exec(t);
    const bad = Buffer.from(t.replace(m[0], `/ByteRange[0 ${m[1]} ${m[2]} ${String(Number(m[3]) + 5).padStart(10, '0')}]`), 'latin1');
    const [r] = await PS.listSignatures(bad);
    assert.equal(r.state, 'invalid');
  });

  test('the gap must be exactly one hex string', async () => {
    const t = latin1(ours);
    const m = /\/ByteRange\[0 (\d{10}) (\d{10}) (\d{10})\]/.exec(t);
    const shift = (b, c, d) => Buffer.from(t.replace(m[0], `/ByteRange[0 ${pad(b)} ${pad(c)} ${pad(d)}]`), 'latin1');
    const [b, c, d] = m.slice(1).map(Number);
    // the gap starting one byte late, or ending one byte early, leaves a delimiter out of the signed data
    assert.equal((await PS.listSignatures(shift(b + 1, c, d)))[0].state, 'invalid');
    assert.equal((await PS.listSignatures(shift(b, c - 1, d + 1)))[0].state, 'invalid');
  });

  test('text that looks like a signature dictionary is not taken for one', async () => {
    const fake = '/ByteRange [0 10 20 30] /Contents <00>';
    const s = await PS.sign(base, { reason: fake, location: fake }, await PS.makeIdentity({ name: fake }));
    const list = await PS.listSignatures(s.bytes);
    assert.deepEqual(list.map((r) => r.state), ['ok']);
  });
});

describe('signatures made by pdfsig', { skip: needs('pdfsig', 'certutil') }, () => {
  let nss;
  let foreign;
  before(() => {
    const db = join(dir, 'nss');
    run('mkdir', ['-p', db]);
    nss = makeNssDb(db);
    writeFileSync(join(dir, 'base.pdf'), base);
    foreign = pdfsigSign(nss, join(dir, 'base.pdf'), join(dir, 'foreign.pdf'), 'Sig1');
  });

  test('a pdfsig signature is listed and verified', async () => {
    const [r] = await PS.listSignatures(foreign);
    assert.equal(r.state, 'ok', r.detail);
    assert.equal(r.name, 'Foreign Signer');
    assert.equal(r.selfSigned, true);
    assert.deepEqual((await PS.findFields(foreign)).map((f) => [f.name, f.signed]), [['Sig1', true]]);
  });

  test('one byte flipped in the signed range makes it invalid', async () => {
    const [r] = await PS.listSignatures(foreign);
    assert.equal((await PS.listSignatures(flip(foreign, 100)))[0].state, 'invalid');
    assert.equal((await PS.listSignatures(flip(foreign, r.range[2] + r.range[3] - 30)))[0].state, 'invalid');
  });

  test('signed after pdfsig: pdfsig and listSignatures agree on both signatures', async () => {
    const both = (await PS.sign(foreign, { rect: [0, 0, 100, 40] }, ident)).bytes;
    assert.deepEqual(await states(both), ['extended', 'ok']);
    const file = join(dir, 'both.pdf');
    writeFileSync(file, both);
    const rep = pdfsigVerify(file);
    assert.deepEqual(rep.map((x) => [x.valid, x.total]), [[true, false], [true, true]]);
  });

  test('pdfsig signing after us keeps our signature valid', async () => {
    writeFileSync(join(dir, 'ours.pdf'), ours);
    const then = pdfsigSign(nss, join(dir, 'ours.pdf'), join(dir, 'ours-then.pdf'), 'Sig2');
    assert.deepEqual(await states(then), ['extended', 'ok']);
  });
});

describe('signatures made by openssl cms', { skip: needs('openssl') }, () => {
  let rsa;
  let ec;
  before(() => {
    rsa = opensslSigner(dir, 'rsa');
    ec = opensslSigner(dir, 'ec');
  });

  test('SHA-256 and SHA-384 with RSA verify with Web Crypto', async () => {
    for (const md of ['sha256', 'sha384', 'sha512']) {
      const b = withOpensslCms(ours, dir, rsa, ['-md', md]);
      const [r] = await PS.listSignatures(b);
      assert.equal(r.state, 'ok', `${md}: ${r.detail}`);
      assert.equal(r.name, 'OpenSSL rsa');
      assert.equal(r.selfSigned, true);
      assert.ok(r.when instanceof Date);
      assert.equal((await PS.listSignatures(flip(b, 200)))[0].state, 'invalid');
    }
  });

  test('without Web Crypto, SHA-384 is unsupported and SHA-256 still verifies', async () => {
    const b384 = withOpensslCms(ours, dir, rsa, ['-md', 'sha384']);
    const b256 = withOpensslCms(ours, dir, rsa, ['-md', 'sha256']);
    PS._forceJs = true;
    try {
      assert.deepEqual(await states(b384), ['unsupported']);
      assert.deepEqual(await states(b256), ['ok']);
      assert.deepEqual(await states(flip(b256, 200)), ['invalid']);
    } finally {
      PS._forceJs = false;
    }
  });

  test('an ECDSA signature is unsupported', async () => {
    const b = withOpensslCms(ours, dir, ec, ['-md', 'sha256']);
    const [r] = await PS.listSignatures(b);
    assert.equal(r.state, 'unsupported');
    assert.equal(r.name, 'OpenSSL ec');
  });

  test('RSASSA-PSS is checked as PSS, never as PKCS#1 v1.5', async () => {
    const pss = withOpensslCms(ours, dir, rsa, ['-md', 'sha256', '-keyopt', 'rsa_padding_mode:pss']);
    const der = readSignatures(pss)[0].der;
    assert.ok(der.includes(Buffer.from('06092a864886f70d01010a', 'hex')), 'openssl wrote id-RSASSA-PSS');
    assert.deepEqual(await states(pss), ['ok']);
    assert.deepEqual(await states(flip(pss, 200)), ['invalid']);
    PS._forceJs = true;
    try {
      assert.deepEqual(await states(pss), ['unsupported']);
    } finally {
      PS._forceJs = false;
    }
    // A PSS signature relabelled as PKCS#1 v1.5 does not verify as such, and the reverse neither.
    const asPkcs1 = withCms(pss, relabel(der, 'pss', 'pkcs1'));
    assert.deepEqual(await states(asPkcs1), ['invalid']);
    const pkcs1Der = readSignatures(withOpensslCms(ours, dir, rsa, ['-md', 'sha256']))[0].der;
    assert.deepEqual(await states(withCms(ours, relabel(pkcs1Der, 'pkcs1', 'pss'))), ['invalid']);
  });

  test('an unknown digest algorithm is unsupported, not taken for SHA-256', async () => {
    const der = readSignatures(withOpensslCms(ours, dir, rsa, ['-md', 'sha256']))[0].der;
    const sha256Oid = Buffer.from('0609608648016503040201', 'hex');
    const unknownOid = Buffer.from('060960864801650304027f', 'hex');
    const b = withCms(ours, replaceBytes(der, sha256Oid, unknownOid));
    const [r] = await PS.listSignatures(b);
    assert.equal(r.state, 'unsupported');
  });

  test('a CMS object with indefinite BER lengths is read, as NSS writes them', async () => {
    const b = withOpensslCms(ours, dir, rsa, ['-md', 'sha256', '-stream']);
    assert.equal(readSignatures(b)[0].der[1], 0x80, 'openssl wrote an indefinite length');
    assert.deepEqual(await states(b), ['ok']);
    assert.deepEqual(await states(flip(b, 200)), ['invalid']);
  });

  test('our CMS objects verify in openssl, and openssl ones here, on the same bytes', () => {
    const [sig] = readSignatures(ours);
    const derFile = join(dir, 'ours.der');
    writeFileSync(derFile, sig.der);
    const data = join(dir, 'ours.bin');
    writeFileSync(data, Buffer.concat([ours.subarray(0, sig.range[1]), ours.subarray(sig.range[2])]));
    const r = run('openssl', ['cms', '-verify', '-binary', '-noverify', '-inform', 'DER', '-in', derFile, '-content', data, '-out', '/dev/null']);
    assert.equal(r.code, 0, r.out);
    assert.ok(readFileSync(data).length === sig.range[1] + sig.range[3]);
  });
});

/**
 * The CMS object with its signature algorithm switched between PKCS#1 v1.5 (rsaEncryption, NULL)
 * and RSASSA-PSS (id-RSASSA-PSS with SHA-256 parameters), lengths fixed up.
 */
function relabel(der, from, to) {
  const pkcs1 = Buffer.from('300d06092a864886f70d0101010500', 'hex');
  const pssSha256 = Buffer.from(
    '304106092a864886f70d01010a3034a00f300d06096086480165030402010500a11c301a06092a864886f70d010108300d06096086480165030402010500a203020120',
    'hex',
  );
  const [a, b] = from === 'pss' ? [findPssAlg(der), pkcs1] : [pkcs1, pssSha256];
  const at = der.lastIndexOf(a);
  assert.ok(at > 0, 'signature algorithm found');
  const body = Buffer.concat([der.subarray(0, at), b, der.subarray(at + a.length)]);
  return fixLengths(body, at, b.length - a.length);
}

function findPssAlg(der) {
  const oid = Buffer.from('06092a864886f70d01010a', 'hex');
  const at = der.lastIndexOf(oid);
  const start = at - 2;
  return der.subarray(start, start + 2 + der[start + 1]);
}

/** Adds `delta` to the length of every constructed node enclosing offset `at` (definite lengths). */
function fixLengths(b, at, delta) {
  const out = [];
  const walk = (buf, off, end) => {
    const parts = [];
    while (off < end) {
      const tag = buf[off];
      let l = buf[off + 1];
      let hl = 2;
      if (l & 0x80) {
        const n = l & 0x7f;
        l = 0;
        for (let i = 0; i < n; i++) l = l * 256 + buf[off + 2 + i];
        hl = 2 + n;
      }
      const cs = off + hl;
      const realEnd = cs <= at && at < cs + l ? cs + l + delta : cs + l;
      let content = buf.subarray(cs, realEnd);
      if (tag & 0x20 && cs <= at && at < realEnd) content = walk(buf, cs, realEnd);
      parts.push(Buffer.concat([Buffer.from([tag]), derLen(content.length), content]));
      off = realEnd;
    }
    return Buffer.concat(parts);
  };
  out.push(walk(b, 0, derTotal(b, delta)));
  return out[0];
}

function derTotal(b, delta) {
  const l = b[1];
  if (l < 0x80) return 2 + l + delta;
  const n = l & 0x7f;
  let v = 0;
  for (let i = 0; i < n; i++) v = v * 256 + b[2 + i];
  return 2 + n + v + delta;
}

function derLen(n) {
  if (n < 128) return Buffer.from([n]);
  if (n < 256) return Buffer.from([0x81, n]);
  return Buffer.from([0x82, n >> 8, n & 255]);
}

function pad(n) {
  return String(n).padStart(10, '0');
}
