// The arithmetic used without Web Crypto: SHA-256 against the FIPS 180-4 vectors and Web Crypto, RSA
// against Web Crypto on the same key, and the whole signing path with the fallback forced.
import assert from 'node:assert/strict';
import { createHash, X509Certificate } from 'node:crypto';
import { writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { after, describe, test } from 'node:test';
import { smallPdf } from '../fixtures/sign/make-fixtures.mjs';
import { loadEngine, needs, pdfsigVerify, tempDir } from '../fixtures/sign/helpers.mjs';

const PS = await loadEngine();
const I = PS._internal;
const hex = (b) => Buffer.from(b).toString('hex');
const b64u = (h) => Buffer.from(h.length % 2 ? `0${h}` : h, 'hex').toString('base64url');
const fromB64u = (s) => Buffer.from(s, 'base64url').toString('hex').replace(/^0+(?=.)/, '');

after(() => {
  PS._forceJs = false;
});

describe('SHA-256', () => {
  test('FIPS 180-4 test vectors', () => {
    const vectors = [
      ['abc', 'ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad'],
      ['', 'e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855'],
      ['abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq', '248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1'],
      [
        'abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmnopqrsmnopqrstnopqrstu',
        'cf5b16a778af8380036ce59e7b0492370b249b11e8f07a51afac45037afee9d1',
      ],
    ];
    for (const [msg, want] of vectors) assert.equal(hex(I.sha256(new TextEncoder().encode(msg))), want, msg);
    const million = new Uint8Array(1000000).fill(0x61);
    assert.equal(hex(I.sha256(million)), 'cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0');
  });

  test('every length around the block and padding limits, and in pieces, matches Web Crypto', async () => {
    const data = new Uint8Array(300);
    for (let i = 0; i < data.length; i++) data[i] = (i * 131 + 7) & 255;
    for (let n = 0; n <= 300; n++) {
      const want = hex(await crypto.subtle.digest('SHA-256', data.subarray(0, n)));
      assert.equal(hex(I.sha256(data.subarray(0, n))), want, `length ${n}`);
      const s = I.sha256Stream();
      s.update(data.subarray(0, n >> 1));
      s.update(data.subarray(n >> 1, n));
      assert.equal(hex(s.digest()), want, `two pieces, length ${n}`);
    }
  });

  test('digest uses the fallback when forced, and refuses other algorithms with "nosha"', async () => {
    const data = new TextEncoder().encode('Ondra Fel');
    PS._forceJs = true;
    try {
      assert.equal(PS.hasSubtle(), false);
      assert.equal(hex(await I.digest('SHA-256', data)), createHash('sha256').update(data).digest('hex'));
      await assert.rejects(I.digest('SHA-384', data), { message: 'nosha' });
    } finally {
      PS._forceJs = false;
    }
    assert.equal(hex(await I.digest('SHA-384', data)), createHash('sha384').update(data).digest('hex'));
  });
});

describe('big-integer RSA', () => {
  test('modular arithmetic', () => {
    assert.equal(I.modPow(4n, 13n, 497n), 445n);
    assert.equal(I.modPow(0n, 0n, 7n), 1n);
    assert.equal(I.modInv(3n, 11n), 4n);
    assert.throws(() => I.modInv(6n, 9n), { message: 'inv' });
    const [g, x, y] = I.egcd(240n, 46n);
    assert.equal(g, 2n);
    assert.equal(240n * x + 46n * y, 2n);
    assert.equal(I.isProbablePrime(1999n), true);
    assert.equal(I.isProbablePrime(2n ** 127n - 1n), true);
    assert.equal(I.isProbablePrime(561n), false);
    assert.equal(I.isProbablePrime((2n ** 89n - 1n) * (2n ** 107n - 1n)), false);
  });

  test('signing with a Web Crypto key through the fallback gives the same signature, which Web Crypto verifies', async () => {
    const alg = { name: 'RSASSA-PKCS1-v1_5', modulusLength: 2048, publicExponent: Uint8Array.of(1, 0, 1), hash: 'SHA-256' };
    const pair = await crypto.subtle.generateKey(alg, true, ['sign', 'verify']);
    const jwk = await crypto.subtle.exportKey('jwk', pair.privateKey);
    const jsKey = Object.fromEntries(['n', 'e', 'd', 'p', 'q', 'dp', 'dq', 'qi'].map((k) => [k, fromB64u(jwk[k])]));
    const data = new TextEncoder().encode('same key, same bytes');
    const h = I.sha256(data);
    const mine = I.jsRsaSign(jsKey, h);
    const theirs = new Uint8Array(await crypto.subtle.sign('RSASSA-PKCS1-v1_5', pair.privateKey, data));
    assert.equal(hex(mine), hex(theirs));
    assert.equal(await crypto.subtle.verify('RSASSA-PKCS1-v1_5', pair.publicKey, mine, data), true);
    const spki = new Uint8Array(await crypto.subtle.exportKey('spki', pair.publicKey));
    assert.equal(I.jsRsaVerify(spki, h, theirs), true);
    const bad = theirs.slice();
    bad[10] ^= 1;
    assert.equal(I.jsRsaVerify(spki, h, bad), false);
    assert.equal(I.jsRsaVerify(spki, I.sha256(new TextEncoder().encode('other')), theirs), false);
  });
});

describe('with the fallback forced', () => {
  test('an identity is generated, a file is signed, and it verifies here, in Web Crypto and in pdfsig', async () => {
    PS._forceJs = true;
    let ident;
    let signed;
    try {
      ident = await PS.makeIdentity({ name: 'Sans WebCrypto', email: 'js@example.fr' });
      assert.equal(ident.privateKey, null);
      signed = await PS.sign(await smallPdf({ xref: 'stream' }), { rect: [10, 10, 210, 70] }, ident);
      const [r] = await PS.listSignatures(signed.bytes);
      assert.equal(r.state, 'ok', r.detail);
      assert.equal(r.name, 'Sans WebCrypto');
      assert.equal(r.selfSigned, true);
    } finally {
      PS._forceJs = false;
    }
    // the key is a proper 2048-bit RSA key with its CRT values
    const k = Object.fromEntries(Object.entries(ident.jsKey).map(([name, v]) => [name, BigInt(`0x${v}`)]));
    for (const v of Object.values(ident.jsKey)) assert.match(v, /^[0-9a-f]+$/);
    assert.equal(k.n, k.p * k.q);
    assert.equal(k.n.toString(2).length, 2048);
    assert.equal(k.e, 65537n);
    assert.equal((k.e * k.d) % ((k.p - 1n) * (k.q - 1n)), 1n);
    assert.equal(k.dp, k.d % (k.p - 1n));
    assert.equal(k.dq, k.d % (k.q - 1n));
    assert.equal((k.qi * k.q) % k.p, 1n);
    // Web Crypto accepts the same key and signs identically
    const jwk = { kty: 'RSA', ...Object.fromEntries(Object.entries(ident.jsKey).map(([name, v]) => [name, b64u(v)])) };
    const key = await crypto.subtle.importKey('jwk', jwk, { name: 'RSASSA-PKCS1-v1_5', hash: 'SHA-256' }, false, ['sign']);
    const data = new TextEncoder().encode('fallback');
    assert.equal(hex(await crypto.subtle.sign('RSASSA-PKCS1-v1_5', key, data)), hex(await I.rsaSign(ident, data)));
    // the certificate's self-signature verifies in Node
    const x = new X509Certificate(Buffer.from(ident.cert));
    assert.ok(x.verify(x.publicKey));
    assert.equal(x.subject, 'CN=Sans WebCrypto\nemailAddress=js@example.fr');
    // and with Web Crypto back, the file still lists as ok
    assert.deepEqual((await PS.listSignatures(signed.bytes)).map((r) => r.state), ['ok']);
    if (!needs('pdfsig')) {
      const file = join(tempDir('pdfsign-js'), 'js.pdf');
      writeFileSync(file, signed.bytes);
      const rep = pdfsigVerify(file);
      assert.ok(rep.length === 1 && rep[0].valid && rep[0].total, rep.map((x) => x.text).join());
    }
  });

  test('without a random source, an identity cannot be made: "nocrypto"', async () => {
    const saved = Object.getOwnPropertyDescriptor(globalThis, 'crypto');
    Object.defineProperty(globalThis, 'crypto', { value: {}, configurable: true });
    try {
      await assert.rejects(PS.makeIdentity({ name: 'x' }), { message: 'nocrypto' });
    } finally {
      Object.defineProperty(globalThis, 'crypto', saved);
    }
  });

  test('an identity with a Web Crypto key cannot sign while Web Crypto is missing: "nocrypto"', async () => {
    const ident = await PS.makeIdentity({ name: 'WebCrypto' });
    PS._forceJs = true;
    try {
      await assert.rejects(PS.sign(await smallPdf(), {}, ident), { message: 'nocrypto' });
    } finally {
      PS._forceJs = false;
    }
  });
});
