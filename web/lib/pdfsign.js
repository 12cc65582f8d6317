/*
 * Ondra Fel signature engine: PdfSign.
 *
 * Signs PDF files by incremental update with a detached CMS (PKCS #7) SignedData object and a
 * certificate generated on the device, adds empty signature fields, makes flattened copies, and checks
 * the signatures of a file (integrity and the signer's RSA signature; no chain of trust).
 *
 * A classic script: load it after pdf-lib (global PDFLib) with
 *   <script src="lib/pdf-lib.min.js"></script><script src="lib/pdfsign.js"></script>
 * It publishes globalThis.PdfSign (window.PdfSign on the page). It has no import or export, so Node can
 * also load it for its side effect: set globalThis.PDFLib, then `await import('web/lib/pdfsign.js')`.
 *
 * Web Crypto (crypto.subtle) is used when present; otherwise, or when PdfSign._forceJs is true, SHA-256
 * and RSA run on BigInt arithmetic in this file. Errors are thrown as Error objects whose message is a
 * short word: "name", "encrypted", "badpdf", "toolarge", "nocrypto", "nosha", "inv".
 */
(function (root) {
  'use strict';

  // ---------------------------------------------------------------------------------------------
  // Bytes and text

  const HEX = [];
  for (let i = 0; i < 256; i++) HEX.push((i < 16 ? '0' : '') + i.toString(16));

  function fail(word) {
    return new Error(word);
  }

  function u8(x) {
    if (x instanceof Uint8Array) return x;
    if (x instanceof ArrayBuffer) return new Uint8Array(x);
    if (ArrayBuffer.isView(x)) return new Uint8Array(x.buffer, x.byteOffset, x.byteLength);
    throw new TypeError('bytes expected');
  }

  /** One byte per character (code & 0xFF): for PDF syntax, which is bytes, not UTF-8. */
  function latin1(s) {
    const b = new Uint8Array(s.length);
    for (let i = 0; i < s.length; i++) b[i] = s.charCodeAt(i) & 255;
    return b;
  }

  function latin1Text(b, start, end) {
    let s = '';
    for (let i = start; i < end; i += 8192) {
      s += String.fromCharCode.apply(null, b.subarray(i, Math.min(end, i + 8192)));
    }
    return s;
  }

  function utf8(s) {
    return new TextEncoder().encode(s);
  }

  function concat(parts) {
    let n = 0;
    for (const p of parts) n += p.length;
    const out = new Uint8Array(n);
    let o = 0;
    for (const p of parts) {
      out.set(p, o);
      o += p.length;
    }
    return out;
  }

  function toHex(b) {
    let s = '';
    for (let i = 0; i < b.length; i++) s += HEX[b[i]];
    return s;
  }

  function fromHex(h) {
    if (h.length % 2) h += '0';
    const out = new Uint8Array(h.length / 2);
    for (let i = 0; i < out.length; i++) out[i] = parseInt(h.substr(i * 2, 2), 16);
    return out;
  }

  function sameBytes(a, b) {
    if (a.length !== b.length) return false;
    for (let i = 0; i < a.length; i++) if (a[i] !== b[i]) return false;
    return true;
  }

  /** Offsets of the occurrences of the ASCII text `needle` in `hay` (at most `limit`). */
  function findAll(hay, needle, limit = Infinity) {
    const pat = latin1(needle);
    const out = [];
    let i = hay.indexOf(pat[0]);
    while (i !== -1 && i + pat.length <= hay.length) {
      let k = 1;
      while (k < pat.length && hay[i + k] === pat[k]) k++;
      if (k === pat.length && out.push(i) >= limit) break;
      i = hay.indexOf(pat[0], i + 1);
    }
    return out;
  }

  function pad(n, width) {
    return String(n).padStart(width, '0');
  }

  const isWs = (c) => c === 0x20 || c === 0x0a || c === 0x0d || c === 0x09 || c === 0x0c || c === 0x00;
  const isHexDigit = (c) => (c >= 0x30 && c <= 0x39) || (c >= 0x41 && c <= 0x46) || (c >= 0x61 && c <= 0x66);

  // ---------------------------------------------------------------------------------------------
  // DER writing

  const OID = {
    sha1: '1.3.14.3.2.26',
    sha256: '2.16.840.1.101.3.4.2.1',
    sha384: '2.16.840.1.101.3.4.2.2',
    sha512: '2.16.840.1.101.3.4.2.3',
    rsaEncryption: '1.2.840.113549.1.1.1',
    sha1WithRSA: '1.2.840.113549.1.1.5',
    rsaPss: '1.2.840.113549.1.1.10',
    sha256WithRSA: '1.2.840.113549.1.1.11',
    sha384WithRSA: '1.2.840.113549.1.1.12',
    sha512WithRSA: '1.2.840.113549.1.1.13',
    mgf1: '1.2.840.113549.1.1.8',
    data: '1.2.840.113549.1.7.1',
    signedData: '1.2.840.113549.1.7.2',
    contentType: '1.2.840.113549.1.9.3',
    messageDigest: '1.2.840.113549.1.9.4',
    signingTime: '1.2.840.113549.1.9.5',
    commonName: '2.5.4.3',
    organizationName: '2.5.4.10',
    emailAddress: '1.2.840.113549.1.9.1',
    keyUsage: '2.5.29.15',
    basicConstraints: '2.5.29.19',
  };

  const DIGEST_BY_OID = {
    [OID.sha256]: 'SHA-256',
    [OID.sha384]: 'SHA-384',
    [OID.sha512]: 'SHA-512',
    [OID.sha1]: 'SHA-1',
  };

  /** PKCS#1 v1.5 signature OIDs and the hash each one names. */
  const RSA_PKCS1_HASH = {
    [OID.rsaEncryption]: null,
    [OID.sha1WithRSA]: 'SHA-1',
    [OID.sha256WithRSA]: 'SHA-256',
    [OID.sha384WithRSA]: 'SHA-384',
    [OID.sha512WithRSA]: 'SHA-512',
  };

  function derLen(n) {
    if (n < 128) return [n];
    if (n < 0x100) return [0x81, n];
    if (n < 0x10000) return [0x82, n >> 8, n & 255];
    return [0x83, n >> 16, (n >> 8) & 255, n & 255];
  }

  function tlv(tag, content) {
    const l = derLen(content.length);
    const out = new Uint8Array(1 + l.length + content.length);
    out[0] = tag;
    out.set(l, 1);
    out.set(content, 1 + l.length);
    return out;
  }

  const seq = (...parts) => tlv(0x30, concat(parts));

  function compareBytes(a, b) {
    const n = Math.min(a.length, b.length);
    for (let i = 0; i < n; i++) if (a[i] !== b[i]) return a[i] - b[i];
    return a.length - b.length;
  }

  /** SET OF: elements sorted by their encodings. */
  const setOf = (...parts) => tlv(0x31, concat(parts.slice().sort(compareBytes)));

  function derInt(bytes) {
    let i = 0;
    while (i < bytes.length - 1 && bytes[i] === 0) i++;
    let b = bytes.subarray(i);
    if (b.length === 0) b = new Uint8Array(1);
    if (b[0] & 0x80) b = concat([new Uint8Array(1), b]);
    return tlv(0x02, b);
  }

  function derOid(dotted) {
    const p = dotted.split('.').map(Number);
    const out = [40 * p[0] + p[1]];
    for (let i = 2; i < p.length; i++) {
      let v = p[i];
      const tmp = [v & 0x7f];
      while ((v = Math.floor(v / 128)) > 0) tmp.unshift((v & 0x7f) | 0x80);
      out.push(...tmp);
    }
    return tlv(0x06, Uint8Array.from(out));
  }

  const DER_NULL = Uint8Array.of(0x05, 0x00);
  const octet = (b) => tlv(0x04, b);
  const bitString = (b) => tlv(0x03, concat([new Uint8Array(1), b]));
  const explicit = (n, content) => tlv(0xa0 + n, content);
  const algId = (oid) => seq(derOid(oid), DER_NULL);

  function derTime(d) {
    const y = d.getUTCFullYear();
    const rest =
      pad(d.getUTCMonth() + 1, 2) +
      pad(d.getUTCDate(), 2) +
      pad(d.getUTCHours(), 2) +
      pad(d.getUTCMinutes(), 2) +
      pad(d.getUTCSeconds(), 2) +
      'Z';
    if (y >= 1950 && y <= 2049) return tlv(0x17, latin1(pad(y % 100, 2) + rest));
    return tlv(0x18, latin1(pad(y, 4) + rest));
  }

  // ---------------------------------------------------------------------------------------------
  // DER reading: a node is {tag, start, len, end, off}, plus cend, the end of its content. BER's
  // indefinite lengths are read too (constructed nodes closed by 00 00), since NSS, and so poppler's
  // pdfsig, writes its CMS objects that way: then end = cend + 2.

  function derNode(b, off, depth = 0) {
    if (off + 2 > b.length || depth > 64) throw fail('der');
    const tag = b[off];
    if ((tag & 0x1f) === 0x1f) throw fail('der');
    let len = b[off + 1];
    let p = off + 2;
    if (len === 0x80) {
      if (!(tag & 0x20)) throw fail('der');
      let q = p;
      while (!(b[q] === 0 && b[q + 1] === 0)) {
        if (q + 2 > b.length) throw fail('der');
        q = derNode(b, q, depth + 1).end;
      }
      return { tag, start: p, len: q - p, cend: q, end: q + 2, off };
    }
    if (len & 0x80) {
      const n = len & 0x7f;
      if (n > 4 || p + n > b.length) throw fail('der');
      len = 0;
      for (let i = 0; i < n; i++) len = len * 256 + b[p++];
    }
    const end = p + len;
    if (end > b.length) throw fail('der');
    return { tag, start: p, len, cend: end, end, off };
  }

  function derKids(b, node) {
    const out = [];
    let p = node.start;
    while (p < node.cend) {
      const k = derNode(b, p);
      if (k.end > node.cend) throw fail('der');
      out.push(k);
      p = k.end;
    }
    return out;
  }

  function derOidText(b, node) {
    if (node.tag !== 0x06 || node.len === 0) throw fail('der');
    const parts = [];
    let v = 0;
    for (let i = node.start; i < node.end; i++) {
      v = v * 128 + (b[i] & 0x7f);
      if (!(b[i] & 0x80)) {
        if (parts.length === 0) {
          const first = v < 80 ? Math.floor(v / 40) : 2;
          parts.push(first, v - 40 * first);
        } else parts.push(v);
        v = 0;
      }
    }
    return parts.join('.');
  }

  function derText(b, node) {
    const c = b.subarray(node.start, node.end);
    if (node.tag === 0x0c) return new TextDecoder('utf-8').decode(c);
    if (node.tag === 0x1e) {
      let s = '';
      for (let i = 0; i + 1 < c.length; i += 2) s += String.fromCharCode((c[i] << 8) | c[i + 1]);
      return s;
    }
    return latin1Text(c, 0, c.length);
  }

  const derBytes = (b, node) => b.subarray(node.off, node.end);

  // ---------------------------------------------------------------------------------------------
  // Crypto access

  function subtle() {
    const api = root.PdfSignApi;
    if (PdfSign._forceJs || (api && api !== PdfSign && api._forceJs)) return null;
    const c = root.crypto;
    return (c && c.subtle) || null;
  }

  function randomBytes(n) {
    const c = root.crypto;
    if (!c || typeof c.getRandomValues !== 'function') throw fail('nocrypto');
    const out = new Uint8Array(n);
    for (let i = 0; i < n; i += 65536) c.getRandomValues(out.subarray(i, Math.min(n, i + 65536)));
    return out;
  }

  // ---------------------------------------------------------------------------------------------
  // SHA-256 (FIPS 180-4), used when Web Crypto is missing

  const K256 = new Int32Array([
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2,
  ]);

  /** Streaming SHA-256: update(bytes) any number of times, then digest(). */
  function sha256Stream() {
    const H = new Int32Array([
      0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19,
    ]);
    const W = new Int32Array(64);
    const buf = new Uint8Array(64);
    let bufLen = 0;
    let total = 0;

    function block(b, o) {
      for (let i = 0; i < 16; i++, o += 4) W[i] = (b[o] << 24) | (b[o + 1] << 16) | (b[o + 2] << 8) | b[o + 3];
      for (let i = 16; i < 64; i++) {
        const x = W[i - 15];
        const y = W[i - 2];
        const s0 = ((x >>> 7) | (x << 25)) ^ ((x >>> 18) | (x << 14)) ^ (x >>> 3);
        const s1 = ((y >>> 17) | (y << 15)) ^ ((y >>> 19) | (y << 13)) ^ (y >>> 10);
        W[i] = (W[i - 16] + s0 + W[i - 7] + s1) | 0;
      }
      let a = H[0], b1 = H[1], c = H[2], d = H[3], e = H[4], f = H[5], g = H[6], h = H[7];
      for (let i = 0; i < 64; i++) {
        const S1 = ((e >>> 6) | (e << 26)) ^ ((e >>> 11) | (e << 21)) ^ ((e >>> 25) | (e << 7));
        const ch = (e & f) ^ (~e & g);
        const t1 = (h + S1 + ch + K256[i] + W[i]) | 0;
        const S0 = ((a >>> 2) | (a << 30)) ^ ((a >>> 13) | (a << 19)) ^ ((a >>> 22) | (a << 10));
        const maj = (a & b1) ^ (a & c) ^ (b1 & c);
        const t2 = (S0 + maj) | 0;
        h = g;
        g = f;
        f = e;
        e = (d + t1) | 0;
        d = c;
        c = b1;
        b1 = a;
        a = (t1 + t2) | 0;
      }
      H[0] += a; H[1] += b1; H[2] += c; H[3] += d; H[4] += e; H[5] += f; H[6] += g; H[7] += h;
    }

    function update(data) {
      let i = 0;
      const n = data.length;
      total += n;
      if (bufLen) {
        while (bufLen < 64 && i < n) buf[bufLen++] = data[i++];
        if (bufLen < 64) return;
        block(buf, 0);
        bufLen = 0;
      }
      for (; i + 64 <= n; i += 64) block(data, i);
      while (i < n) buf[bufLen++] = data[i++];
    }

    function digest() {
      const bits = total * 8;
      const tailLen = bufLen < 56 ? 64 : 128;
      const tail = new Uint8Array(tailLen);
      tail.set(buf.subarray(0, bufLen));
      tail[bufLen] = 0x80;
      const hi = Math.floor(bits / 0x100000000);
      const lo = bits >>> 0;
      for (let k = 0; k < 4; k++) {
        tail[tailLen - 8 + k] = (hi >>> (24 - 8 * k)) & 255;
        tail[tailLen - 4 + k] = (lo >>> (24 - 8 * k)) & 255;
      }
      for (let o = 0; o < tailLen; o += 64) block(tail, o);
      const out = new Uint8Array(32);
      for (let k = 0; k < 8; k++) {
        out[4 * k] = H[k] >>> 24;
        out[4 * k + 1] = (H[k] >>> 16) & 255;
        out[4 * k + 2] = (H[k] >>> 8) & 255;
        out[4 * k + 3] = H[k] & 255;
      }
      return out;
    }

    return { update, digest };
  }

  function sha256(data) {
    const s = sha256Stream();
    s.update(data);
    return s.digest();
  }

  /** Digest of the concatenation of `parts`; Web Crypto when present, else SHA-256 only ("nosha"). */
  async function digestParts(alg, parts) {
    const sub = subtle();
    if (sub) {
      const data = parts.length === 1 ? parts[0] : concat(parts);
      return new Uint8Array(await sub.digest(alg, data));
    }
    if (alg !== 'SHA-256') throw fail('nosha');
    const s = sha256Stream();
    for (const p of parts) s.update(p);
    return s.digest();
  }

  const digest = (alg, data) => digestParts(alg, [u8(data)]);

  // ---------------------------------------------------------------------------------------------
  // Big-integer RSA, used when Web Crypto is missing

  function bigFromBytes(b) {
    return b.length ? BigInt('0x' + toHex(b)) : 0n;
  }

  function bigToBytes(x, k) {
    let h = x.toString(16);
    if (h.length % 2) h = '0' + h;
    const b = fromHex(h);
    if (k === undefined || b.length === k) return b;
    if (b.length > k) throw fail('der');
    const out = new Uint8Array(k);
    out.set(b, k - b.length);
    return out;
  }

  const bigHex = (h) => BigInt('0x' + h);

  function bitLength(x) {
    return x === 0n ? 0 : x.toString(2).length;
  }

  function modPow(base, exp, m) {
    if (m === 1n) return 0n;
    let r = 1n;
    let b = base % m;
    if (b < 0n) b += m;
    let e = exp;
    while (e > 0n) {
      if (e & 1n) r = (r * b) % m;
      e >>= 1n;
      if (e) b = (b * b) % m;
    }
    return r;
  }

  /** Extended Euclid: [g, x, y] with a·x + b·y = g. */
  function egcd(a, b) {
    let [r0, r1] = [a, b];
    let [s0, s1] = [1n, 0n];
    let [t0, t1] = [0n, 1n];
    while (r1 !== 0n) {
      const q = r0 / r1;
      [r0, r1] = [r1, r0 - q * r1];
      [s0, s1] = [s1, s0 - q * s1];
      [t0, t1] = [t1, t0 - q * t1];
    }
    return [r0, s0, t0];
  }

  function modInv(a, m) {
    const [g, x] = egcd(((a % m) + m) % m, m);
    if (g !== 1n) throw fail('inv');
    return ((x % m) + m) % m;
  }

  const SMALL_PRIMES = (function () {
    const out = [];
    const sieve = new Uint8Array(2000);
    for (let i = 2; i < 2000; i++) {
      if (sieve[i]) continue;
      if (i > 2) out.push(BigInt(i));
      for (let j = i * i; j < 2000; j += i) sieve[j] = 1;
    }
    return out;
  })();

  function isProbablePrime(n) {
    if (n < 2n) return false;
    if (n === 2n) return true;
    for (const p of SMALL_PRIMES) {
      if (n === p) return true;
      if (n % p === 0n) return false;
    }
    if (!(n & 1n)) return false;
    let d = n - 1n;
    let s = 0;
    while (!(d & 1n)) {
      d >>= 1n;
      s++;
    }
    for (let round = 0; round < 12; round++) {
      const a = 2n + (bigFromBytes(randomBytes(32)) % (n - 4n));
      let x = modPow(a, d, n);
      if (x === 1n || x === n - 1n) continue;
      let composite = true;
      for (let i = 1; i < s; i++) {
        x = (x * x) % n;
        if (x === n - 1n) {
          composite = false;
          break;
        }
      }
      if (composite) return false;
    }
    return true;
  }

  function randomPrime1024() {
    for (;;) {
      const b = randomBytes(128);
      b[0] |= 0xc0;
      b[127] |= 0x01;
      const n = bigFromBytes(b);
      if (isProbablePrime(n)) return n;
    }
  }

  /** A 2048-bit RSA key as lower-case hexadecimal strings (n, e, d, p, q, dp, dq, qi). */
  function generateJsKey() {
    const e = 65537n;
    for (;;) {
      const p = randomPrime1024();
      const q = randomPrime1024();
      if (p === q) continue;
      const n = p * q;
      if (bitLength(n) !== 2048) continue;
      const phi = (p - 1n) * (q - 1n);
      if (egcd(e, phi)[0] !== 1n) continue;
      const d = modInv(e, phi);
      const hex = (x) => x.toString(16);
      return {
        n: hex(n), e: hex(e), d: hex(d), p: hex(p), q: hex(q),
        dp: hex(d % (p - 1n)), dq: hex(d % (q - 1n)), qi: hex(modInv(q, p)),
      };
    }
  }

  const DIGEST_INFO = {
    'SHA-1': '3021300906052b0e03021a05000414',
    'SHA-256': '3031300d060960864801650304020105000420',
    'SHA-384': '3041300d060960864801650304020205000430',
    'SHA-512': '3051300d060960864801650304020305000440',
  };

  /** EMSA-PKCS1-v1_5 encoding of a digest, k bytes long. */
  function emsaPkcs1(hashName, h, k) {
    const T = concat([fromHex(DIGEST_INFO[hashName]), h]);
    if (k < T.length + 11) throw fail('der');
    const em = new Uint8Array(k);
    em[1] = 0x01;
    em.fill(0xff, 2, k - T.length - 1);
    em.set(T, k - T.length);
    return em;
  }

  function jsRsaSign(jsKey, h) {
    const n = bigHex(jsKey.n);
    const k = (bitLength(n) + 7) >> 3;
    const m = bigFromBytes(emsaPkcs1('SHA-256', h, k));
    const p = bigHex(jsKey.p);
    const q = bigHex(jsKey.q);
    const m1 = modPow(m, bigHex(jsKey.dp), p);
    const m2 = modPow(m, bigHex(jsKey.dq), q);
    let hh = (bigHex(jsKey.qi) * (m1 - m2)) % p;
    if (hh < 0n) hh += p;
    return bigToBytes(m2 + hh * q, k);
  }

  /** n and e from a SubjectPublicKeyInfo holding an RSA key. */
  function rsaPublicFromSpki(spki) {
    const top = derNode(spki, 0);
    const [, bits] = derKids(spki, top);
    if (!bits || bits.tag !== 0x03) throw fail('der');
    const inner = spki.subarray(bits.start + 1, bits.end);
    const [nNode, eNode] = derKids(inner, derNode(inner, 0));
    return {
      n: bigFromBytes(inner.subarray(nNode.start, nNode.end)),
      e: bigFromBytes(inner.subarray(eNode.start, eNode.end)),
    };
  }

  /** PKCS#1 v1.5 verification with SHA-256 over `h`: the encoded message must match exactly. */
  function jsRsaVerify(spki, h, sig) {
    const { n, e } = rsaPublicFromSpki(spki);
    const k = (bitLength(n) + 7) >> 3;
    if (sig.length !== k) return false;
    const s = bigFromBytes(sig);
    if (s >= n) return false;
    return sameBytes(bigToBytes(modPow(s, e, n), k), emsaPkcs1('SHA-256', h, k));
  }

  /** RSASSA-PKCS1-v1_5 with SHA-256 over `data`, with the identity's own key. */
  async function rsaSign(ident, data) {
    if (ident.jsKey) return jsRsaSign(ident.jsKey, await digest('SHA-256', data));
    const sub = subtle();
    if (!sub || !ident.privateKey) throw fail('nocrypto');
    return new Uint8Array(await sub.sign({ name: 'RSASSA-PKCS1-v1_5' }, ident.privateKey, data));
  }

  // ---------------------------------------------------------------------------------------------
  // Identity and certificate

  function rdn(oid, valueDer) {
    return setOf(seq(derOid(oid), valueDer));
  }

  async function makeIdentity(o) {
    o = o || {};
    const name = String(o.name == null ? '' : o.name).trim();
    if (!name) throw fail('name');
    const org = o.org == null ? '' : String(o.org);
    const email = o.email == null ? '' : String(o.email);
    randomBytes(1); // the random source is needed in every case: fail early with "nocrypto"

    const sub = subtle();
    let privateKey = null;
    let jsKey = null;
    let spki;
    if (sub) {
      // Never falls back to a key in the clear when Web Crypto is there: its errors pass through.
      const pair = await sub.generateKey(
        { name: 'RSASSA-PKCS1-v1_5', modulusLength: 2048, publicExponent: Uint8Array.of(1, 0, 1), hash: 'SHA-256' },
        false,
        ['sign', 'verify'],
      );
      privateKey = pair.privateKey;
      spki = new Uint8Array(await sub.exportKey('spki', pair.publicKey));
    } else {
      jsKey = generateJsKey();
      const int = (h) => derInt(bigToBytes(bigHex(h)));
      spki = seq(algId(OID.rsaEncryption), bitString(seq(int(jsKey.n), int(jsKey.e))));
    }

    const rdns = [rdn(OID.commonName, tlv(0x0c, utf8(name)))];
    if (org.trim()) rdns.push(rdn(OID.organizationName, tlv(0x0c, utf8(org.trim()))));
    if (email.trim()) rdns.push(rdn(OID.emailAddress, tlv(0x16, latin1(email.trim()))));
    const subjectDer = seq(...rdns);

    const serial = randomBytes(16);
    serial[0] &= 0x7f;
    if (serial[0] === 0) serial[0] = 1;
    const serialDer = derInt(serial);

    const created = Date.now();
    const notBefore = new Date(created - 60000);
    const notAfter = new Date(notBefore.getTime() + 3650 * 86400000);
    const extensions = seq(
      seq(derOid(OID.basicConstraints), Uint8Array.of(0x01, 0x01, 0xff), octet(seq())),
      seq(derOid(OID.keyUsage), Uint8Array.of(0x01, 0x01, 0xff), octet(Uint8Array.of(0x03, 0x02, 0x06, 0xc0))),
    );
    const tbs = seq(
      explicit(0, derInt(Uint8Array.of(2))),
      serialDer,
      algId(OID.sha256WithRSA),
      subjectDer,
      seq(derTime(notBefore), derTime(notAfter)),
      subjectDer,
      spki,
      explicit(3, extensions),
    );
    const sig = await rsaSign({ privateKey, jsKey }, tbs);
    const cert = seq(tbs, algId(OID.sha256WithRSA), bitString(sig));
    return { name, org, email, privateKey, jsKey, subjectDer, serialDer, created, cert };
  }

  // ---------------------------------------------------------------------------------------------
  // CMS SignedData

  async function buildCms(ident, h, when) {
    const attrs = [
      seq(derOid(OID.contentType), setOf(derOid(OID.data))),
      seq(derOid(OID.signingTime), setOf(derTime(when))),
      seq(derOid(OID.messageDigest), setOf(octet(h))),
    ].sort(compareBytes);
    const attrBody = concat(attrs);
    const sig = await rsaSign(ident, tlv(0x31, attrBody));
    const signerInfo = seq(
      derInt(Uint8Array.of(1)),
      seq(u8(ident.subjectDer), u8(ident.serialDer)),
      algId(OID.sha256),
      tlv(0xa0, attrBody),
      algId(OID.rsaEncryption),
      octet(sig),
    );
    const signedData = seq(
      derInt(Uint8Array.of(1)),
      setOf(algId(OID.sha256)),
      seq(derOid(OID.data)),
      tlv(0xa0, u8(ident.cert)),
      setOf(signerInfo),
    );
    return seq(derOid(OID.signedData), explicit(0, signedData));
  }

  // ---------------------------------------------------------------------------------------------
  // PDF text helpers

  function pdfStr(s) {
    s = String(s);
    if (/^[\x20-\x7e]*$/.test(s)) return '(' + s.replace(/[\\()]/g, '\\$&') + ')';
    let h = '<FEFF';
    for (let i = 0; i < s.length; i++) h += s.charCodeAt(i).toString(16).padStart(4, '0');
    return h + '>';
  }

  function offsetText(d, sep, trail) {
    const off = -d.getTimezoneOffset();
    const a = Math.abs(off);
    return (off >= 0 ? '+' : '-') + pad(Math.floor(a / 60), 2) + sep + pad(a % 60, 2) + trail;
  }

  function pdfDate(d) {
    return (
      'D:' + pad(d.getFullYear(), 4) + pad(d.getMonth() + 1, 2) + pad(d.getDate(), 2) +
      pad(d.getHours(), 2) + pad(d.getMinutes(), 2) + pad(d.getSeconds(), 2) + offsetText(d, "'", "'")
    );
  }

  function humanDate(d) {
    d = d instanceof Date ? d : new Date(d);
    return (
      pad(d.getFullYear(), 4) + '.' + pad(d.getMonth() + 1, 2) + '.' + pad(d.getDate(), 2) + ' ' +
      pad(d.getHours(), 2) + ':' + pad(d.getMinutes(), 2) + ':' + pad(d.getSeconds(), 2) + ' ' +
      offsetText(d, ':', '')
    );
  }

  const num2 = (x) => (Math.abs(x) < 0.005 ? 0 : x).toFixed(2);

  /** The signature's visible form XObject, as the object body. */
  function appearance(w, h, lines) {
    const longest = Math.max(1, ...lines.map((l) => l.length));
    const fs = Math.max(4, Math.min(10, (h - 8) / (lines.length * 1.25), (w - 8) / (longest * 0.55)));
    const text = (t) =>
      t.replace(/[^\x20-\x7e\xa0-\xff]/g, '?').replace(/[\\()]/g, '\\$&');
    let c = 'q 0.97 0.98 0.99 rg 0 0 ' + num2(w) + ' ' + num2(h) + ' re f Q\n';
    c += 'q 0.45 0.5 0.6 RG 0.75 w 0.4 0.4 ' + num2(w - 0.8) + ' ' + num2(h - 0.8) + ' re S Q\n';
    c += 'BT /F1 ' + num2(fs) + ' Tf 0.1 0.12 0.2 rg\n';
    let y = h - 4 - fs * 0.95;
    for (const line of lines) {
      c += '1 0 0 1 ' + num2(4) + ' ' + num2(y) + ' Tm (' + text(line) + ') Tj\n';
      y -= fs * 1.25;
    }
    c += 'ET\n';
    return (
      '<</Type/XObject/Subtype/Form/BBox[0 0 ' + num2(w) + ' ' + num2(h) + ']' +
      '/Resources<</Font<</F1<</Type/Font/Subtype/Type1/BaseFont/Helvetica/Encoding/WinAnsiEncoding>>>>>>' +
      '/Length ' + c.length + '>>stream\n' + c + '\nendstream'
    );
  }

  // ---------------------------------------------------------------------------------------------
  // PDF structure

  function lib() {
    const L = root.PDFLib;
    if (!L) throw new Error('pdf-lib missing');
    return L;
  }

  /**
   * The library parses a view whose `slice` does not copy, so that large image streams are not
   * duplicated in memory: nothing the engine does writes into a parsed stream.
   */
  function parseView(bytes) {
    const view = new Uint8Array(bytes.buffer, bytes.byteOffset, bytes.byteLength);
    view.slice = view.subarray;
    return view;
  }

  async function loadDoc(bytes) {
    const L = lib();
    const doc = await L.PDFDocument.load(parseView(bytes), {
      updateMetadata: false,
      throwOnInvalidObject: false,
      ignoreEncryption: true,
      parseSpeed: L.ParseSpeeds.Fastest,
    });
    if (doc.isEncrypted) throw fail('encrypted');
    return doc;
  }

  /**
   * Where the last cross-reference section is, its kind, and the /Size of its trailer. Throws "badpdf"
   * when "startxref" is missing, or does not point at an xref table or an xref stream object.
   */
  function tailInfo(bytes) {
    const len = bytes.length;
    const from = Math.max(0, len - 2048);
    const tail = latin1Text(bytes, from, len);
    const at = tail.lastIndexOf('startxref');
    if (at < 0) throw fail('badpdf');
    const m = /^startxref\s*(\d+)/.exec(tail.slice(at));
    if (!m) throw fail('badpdf');
    const prev = Number(m[1]);
    if (!(prev < len)) throw fail('badpdf');
    const head = latin1Text(bytes, prev, Math.min(len, prev + 20));
    let stream = false;
    let dictText;
    if (/^\s*xref\s/.test(head)) {
      const win = latin1Text(bytes, prev, Math.min(len, prev + 200000));
      const t = win.indexOf('trailer');
      dictText = t < 0 ? '' : win.slice(t);
    } else {
      // Must be "N G obj" holding a dictionary of /Type /XRef followed by a stream.
      const win = latin1Text(bytes, prev, Math.min(len, prev + 65536));
      const obj = /^\s*\d+\s+\d+\s+obj\s*<</.exec(win);
      const s = win.indexOf('stream');
      if (!obj || s < 0 || !/\/Type\s*\/XRef\b/.test(win.slice(0, s))) throw fail('badpdf');
      stream = true;
      dictText = win.slice(0, Math.min(s, 600));
    }
    const sz = /\/Size\s+(\d+)/.exec(dictText);
    return { prev, stream, size: sz ? Number(sz[1]) : 0 };
  }

  function decodeName(L, v) {
    if (v instanceof L.PDFString || v instanceof L.PDFHexString) return v.decodeText();
    return null;
  }

  /**
   * The terminal fields of a form, read without the library's form layer (which would change the
   * document while reading it): [{name, type, ref, dict, widgets: [{ref, dict}]}].
   */
  function formFields(L, ctx, acro) {
    const { PDFName, PDFRef, PDFDict, PDFArray } = L;
    const out = [];
    const seen = new Set();
    const T = PDFName.of('T');
    const walk = (raw, parentName, parentType, depth) => {
      const ref = raw instanceof PDFRef ? raw : null;
      const dict = raw instanceof PDFRef ? ctx.lookup(raw) : raw;
      if (!(dict instanceof PDFDict) || depth > 40 || seen.has(dict)) return;
      seen.add(dict);
      const t = decodeName(L, dict.lookup(T));
      const name = parentName == null ? t || '' : t == null ? parentName : parentName + '.' + t;
      const ft = dict.lookup(PDFName.of('FT'));
      const type = ft instanceof L.PDFName ? ft.asString().slice(1) : parentType;
      const kidsArr = dict.lookup(PDFName.of('Kids'));
      const kids = kidsArr instanceof PDFArray ? kidsArr.asArray() : [];
      const fieldKids = [];
      const widgets = [];
      for (const k of kids) {
        const kd = k instanceof PDFRef ? ctx.lookup(k) : k;
        if (!(kd instanceof PDFDict)) continue;
        if (kd.has(T)) fieldKids.push(k);
        else widgets.push({ ref: k instanceof PDFRef ? k : null, dict: kd });
      }
      if (fieldKids.length) for (const k of fieldKids) walk(k, name, type, depth + 1);
      else out.push({ name, type, ref, dict, widgets: widgets.length ? widgets : [{ ref, dict }] });
    };
    const fields = acro.lookup(PDFName.of('Fields'));
    if (fields instanceof PDFArray) for (const f of fields.asArray()) walk(f, null, null, 0);
    return out;
  }

  function rectOf(L, arr) {
    if (!(arr instanceof L.PDFArray) || arr.size() < 4) return null;
    const v = [0, 1, 2, 3].map((i) => {
      const x = arr.lookup(i);
      return x instanceof L.PDFNumber ? x.asNumber() : 0;
    });
    const x = Math.min(v[0], v[2]);
    const y = Math.min(v[1], v[3]);
    return { x, y, w: Math.abs(v[2] - v[0]), h: Math.abs(v[3] - v[1]) };
  }

  function pageIndexOf(L, pages, pRef) {
    if (!(pRef instanceof L.PDFRef)) return -1;
    for (let i = 0; i < pages.length; i++) {
      const r = pages[i].ref;
      if (r === pRef || r.objectNumber === pRef.objectNumber) return i;
    }
    return -1;
  }

  const SIG_HEAD =
    '<</Type/Sig/Filter/Adobe.PPKLite/SubFilter/adbe.pkcs7.detached' +
    '/ByteRange[0 0000000000 0000000000 0000000000]/Contents<';
  const CONTENTS_HEX = 18000;
  const BYTE_RANGE_AT = SIG_HEAD.indexOf('/ByteRange[0 ');

  /**
   * Appends an incremental update to `bytes` (never changed): the objects, then a cross-reference
   * section of the same kind as the file's last one. Returns the update alone and object offsets.
   */
  function writeUpdate(bytes, objs, tail, trailer, size) {
    const chunks = [];
    let pos = bytes.length;
    const push = (x) => {
      const b = typeof x === 'string' ? latin1(x) : x;
      chunks.push(b);
      pos += b.length;
    };
    const last = bytes[bytes.length - 1];
    if (last !== 0x0a && last !== 0x0d) push('\n');
    const entries = [];
    for (const o of objs) {
      entries.push({ num: o.num, gen: o.gen, off: pos });
      push(o.num + ' ' + o.gen + ' obj\n');
      push(o.body);
      push('\nendobj\n');
    }
    const xrefAt = pos;
    if (tail.stream) entries.push({ num: size - 1, gen: 0, off: xrefAt });
    entries.sort((a, b) => a.num - b.num);
    const runs = [];
    for (const e of entries) {
      const r = runs[runs.length - 1];
      if (r && r.first + r.list.length === e.num) r.list.push(e);
      else runs.push({ first: e.num, list: [e] });
    }
    if (!tail.stream) {
      let s = 'xref\n';
      for (const r of runs) {
        s += r.first + ' ' + r.list.length + '\n';
        for (const e of r.list) s += pad(e.off, 10) + ' ' + pad(e.gen, 5) + ' n \n';
      }
      s += 'trailer\n<<' + trailer + '/Size ' + size + '/Prev ' + tail.prev + '>>\n';
      s += 'startxref\n' + xrefAt + '\n%%EOF\n';
      push(s);
    } else {
      const rows = new Uint8Array(entries.length * 7);
      entries.forEach((e, i) => {
        const o = i * 7;
        rows[o] = 1;
        rows[o + 1] = (e.off >>> 24) & 255;
        rows[o + 2] = (e.off >>> 16) & 255;
        rows[o + 3] = (e.off >>> 8) & 255;
        rows[o + 4] = e.off & 255;
        rows[o + 5] = (e.gen >> 8) & 255;
        rows[o + 6] = e.gen & 255;
      });
      const index = runs.map((r) => r.first + ' ' + r.list.length).join(' ');
      push(
        size - 1 + ' 0 obj\n<</Type/XRef/Size ' + size + '/W[1 4 2]/Index[' + index + ']' + trailer +
          '/Prev ' + tail.prev + '/Length ' + rows.length + '>>\nstream\n',
      );
      push(rows);
      push('\nendstream\nendobj\nstartxref\n' + xrefAt + '\n%%EOF\n');
    }
    const offsets = new Map(entries.map((e) => [e.num, e.off]));
    return { upd: concat(chunks), offsets };
  }

  /**
   * The incremental update shared by signing (`ident` given) and adding an empty field.
   * Returns {upd, base, name, sigNum, offsets}.
   */
  async function build(bytes, opt, ident) {
    const L = lib();
    const { PDFName, PDFRef, PDFDict, PDFArray, PDFNumber } = L;
    opt = opt || {};
    const tail = tailInfo(bytes);
    const doc = await loadDoc(bytes);
    const ctx = doc.context;
    const changed = new Map();
    const mark = (ref) => changed.set(ref.objectNumber + ' ' + ref.generationNumber, ref);

    const page = doc.getPage((opt.page || 1) - 1);
    const rootRef = ctx.trailerInfo.Root;
    const catalog = doc.catalog;

    const acroRaw = catalog.get(PDFName.of('AcroForm'));
    let acro = acroRaw instanceof PDFRef ? ctx.lookup(acroRaw) : acroRaw;
    let acroOwner = acroRaw instanceof PDFRef ? acroRaw : rootRef;
    if (!(acro instanceof PDFDict)) {
      acro = ctx.obj({});
      catalog.set(PDFName.of('AcroForm'), acro);
      acroOwner = rootRef;
    }
    acro.set(PDFName.of('SigFlags'), PDFNumber.of(3));
    mark(acroOwner);

    const fields = formFields(L, ctx, acro);
    const existing = opt.fieldName ? fields.find((f) => f.type === 'Sig' && f.name === opt.fieldName) : null;

    let next = Math.max(ctx.largestObjectNumber + 1, tail.size);
    let lastNum = 0;
    const take = () => (lastNum = next++);
    const apNum = ident ? take() : 0;
    const sigNum = ident ? take() : 0;
    const widgetNum = existing ? 0 : take();

    let r;
    if (existing) r = rectOf(L, existing.widgets[0].dict.lookup(PDFName.of('Rect')));
    else {
      const v = opt.rect || [0, 0, 0, 0];
      r = { x: Math.min(v[0], v[2]), y: Math.min(v[1], v[3]), w: Math.abs(v[2] - v[0]), h: Math.abs(v[3] - v[1]) };
    }
    r = r || { x: 0, y: 0, w: 0, h: 0 };
    const rectText = '[' + num2(r.x) + ' ' + num2(r.y) + ' ' + num2(r.x + r.w) + ' ' + num2(r.y + r.h) + ']';

    const objs = [];
    const when = opt.when ? new Date(opt.when) : new Date();
    if (ident) {
      const lines = ['Signé numériquement par', ident.name, 'Date : ' + humanDate(when)];
      if (opt.reason) lines.push(String(opt.reason));
      objs.push({ num: apNum, gen: 0, body: appearance(r.w, r.h, lines) });
    }

    let name = null;
    if (!existing) {
      if (opt.fieldName) name = String(opt.fieldName);
      else {
        const used = new Set(fields.map((f) => f.name));
        let i = 1;
        while (used.has('Signature' + i)) i++;
        name = 'Signature' + i;
      }
      let w = '<</Type/Annot/Subtype/Widget/FT/Sig/T' + pdfStr(name) + '/Rect' + rectText + '/F 132/P ' + page.ref;
      if (ident) w += '/V ' + sigNum + ' 0 R/AP<</N ' + apNum + ' 0 R>>';
      objs.push({ num: widgetNum, gen: 0, body: w + '>>' });
      const widgetRef = PDFRef.of(widgetNum);
      const append = (owner, ownerRef, key) => {
        const raw = owner.get(PDFName.of(key));
        const arr = raw instanceof PDFRef ? ctx.lookup(raw) : raw;
        if (raw instanceof PDFRef && arr instanceof PDFArray) {
          arr.push(widgetRef);
          mark(raw);
        } else if (arr instanceof PDFArray) {
          arr.push(widgetRef);
          mark(ownerRef);
        } else {
          owner.set(PDFName.of(key), ctx.obj([widgetRef]));
          mark(ownerRef);
        }
      };
      append(page.node, page.ref, 'Annots');
      append(acro, acroOwner, 'Fields');
    } else if (ident) {
      const wdg = existing.widgets[0];
      wdg.dict.set(PDFName.of('F'), PDFNumber.of(132));
      wdg.dict.set(PDFName.of('AP'), ctx.obj({ N: PDFRef.of(apNum) }));
      existing.dict.set(PDFName.of('V'), PDFRef.of(sigNum));
      // A kid widget gets the /V too: poppler reads the value from the widget, not from its parent.
      if (wdg.dict !== existing.dict) wdg.dict.set(PDFName.of('V'), PDFRef.of(sigNum));
      mark(wdg.ref || existing.ref || acroOwner);
      mark(existing.ref || acroOwner);
    }

    if (ident) {
      let s = SIG_HEAD + '0'.repeat(CONTENTS_HEX) + '>/M(' + pdfDate(when) + ')/Name' + pdfStr(ident.name);
      if (opt.reason) s += '/Reason' + pdfStr(opt.reason);
      if (opt.location) s += '/Location' + pdfStr(opt.location);
      if (ident.email && String(ident.email).trim()) s += '/ContactInfo' + pdfStr(String(ident.email).trim());
      objs.push({ num: sigNum, gen: 0, body: s + '>>' });
    }
    for (const ref of changed.values()) {
      objs.push({ num: ref.objectNumber, gen: ref.generationNumber, body: ctx.lookup(ref).toString() });
    }

    const size = Math.max(lastNum, ctx.largestObjectNumber, tail.size - 1) + 1 + (tail.stream ? 1 : 0);
    const ti = ctx.trailerInfo;
    let trailer = '/Root ' + rootRef;
    if (ti.Info) trailer += '/Info ' + ti.Info;
    if (ti.ID) trailer += '/ID ' + ti.ID;
    const { upd, offsets } = writeUpdate(bytes, objs, tail, trailer, size);
    return { upd, base: bytes.length, name, sigNum, offsets, when };
  }

  async function sign(bytes, opt, ident) {
    bytes = u8(bytes);
    if (!ident) throw fail('name');
    const { upd, base, name, sigNum, offsets, when } = await build(bytes, opt, ident);
    // Positions come from the signature dictionary's own offset and its fixed layout, never from a
    // search, so no text elsewhere in the file (a reason, a name, an earlier signature) can mislead.
    const body = offsets.get(sigNum) + (sigNum + ' 0 obj\n').length;
    const cStart = body + SIG_HEAD.length - 1;
    const cEnd = cStart + CONTENTS_HEX + 2;
    const total = base + upd.length;
    if (upd[cStart - base] !== 0x3c || upd[cEnd - 1 - base] !== 0x3e) throw new Error('layout');
    const br = '/ByteRange[0 ' + pad(cStart, 10) + ' ' + pad(cEnd, 10) + ' ' + pad(total - cEnd, 10) + ']';
    upd.set(latin1(br), body + BYTE_RANGE_AT - base);

    // The signed bytes are everything but the gap. Lay them out contiguously in the output (the few
    // bytes after the gap moved over it), digest, then move them back and fill the gap: one copy of
    // the file in all.
    const out = new Uint8Array(total);
    out.set(bytes, 0);
    out.set(upd.subarray(0, cStart - base), base);
    const after = upd.subarray(cEnd - base);
    out.set(after, cStart);
    const h = await digest('SHA-256', out.subarray(0, total - (cEnd - cStart)));
    out.copyWithin(cEnd, cStart, cStart + after.length);
    out.set(upd.subarray(cStart - base, cEnd - base), cStart);

    const cms = await buildCms(ident, h, when);
    if (cms.length > CONTENTS_HEX / 2) throw fail('toolarge');
    out.set(latin1(toHex(cms)), cStart + 1);
    return { bytes: out, name };
  }

  async function addField(bytes, opt) {
    bytes = u8(bytes);
    const { upd, base, name } = await build(bytes, opt, null);
    const out = new Uint8Array(base + upd.length);
    out.set(bytes, 0);
    out.set(upd, base);
    return { bytes: out, name };
  }

  async function findFields(bytes) {
    const L = lib();
    const doc = await loadDoc(u8(bytes));
    const acro = doc.catalog.lookup(L.PDFName.of('AcroForm'));
    if (!(acro instanceof L.PDFDict)) return [];
    const pages = doc.getPages();
    const out = [];
    for (const f of formFields(L, doc.context, acro)) {
      if (f.type !== 'Sig') continue;
      for (const w of f.widgets) {
        const r = rectOf(L, w.dict.lookup(L.PDFName.of('Rect'))) || { x: 0, y: 0, w: 0, h: 0 };
        out.push({
          name: f.name,
          page: pageIndexOf(L, pages, w.dict.get(L.PDFName.of('P'))) + 1,
          rect: [r.x, r.y, r.x + r.w, r.y + r.h],
          signed: f.dict.has(L.PDFName.of('V')),
        });
      }
    }
    return out;
  }

  async function flatten(bytes) {
    const L = lib();
    const { PDFName, PDFRef, PDFDict, PDFArray } = L;
    const doc = await loadDoc(u8(bytes));
    const ctx = doc.context;
    const acro = doc.catalog.lookup(PDFName.of('AcroForm'));
    if (acro instanceof PDFDict) {
      const pages = doc.getPages();
      const drop = (arr, ref) => {
        if (!(arr instanceof PDFArray)) return;
        for (let i = arr.size() - 1; i >= 0; i--) {
          const v = arr.get(i);
          if (v === ref || (v instanceof PDFRef && ref instanceof PDFRef && v.objectNumber === ref.objectNumber)) arr.remove(i);
        }
      };
      for (const field of formFields(L, ctx, acro)) {
        if (field.type !== 'Sig') continue;
        for (const w of field.widgets) {
          try {
            const idx = pageIndexOf(L, pages, w.dict.get(PDFName.of('P')));
            const ap = w.dict.lookup(PDFName.of('AP'));
            let n = ap instanceof PDFDict ? ap.get(PDFName.of('N')) : null;
            if (idx < 0 || !n) continue;
            if (!(n instanceof PDFRef)) n = ctx.register(n);
            if (!(ctx.lookup(n) instanceof L.PDFStream)) continue;
            const r = rectOf(L, w.dict.lookup(PDFName.of('Rect'))) || { x: 0, y: 0 };
            const page = pages[idx];
            const key = page.node.newXObject('FlatSig', n);
            page.pushOperators(
              L.pushGraphicsState(),
              L.concatTransformationMatrix(1, 0, 0, 1, r.x, r.y),
              L.drawObject(key),
              L.popGraphicsState(),
            );
          } catch (e) {
            console.warn('PdfSign.flatten: widget skipped', e);
          }
        }
        // Remove the field with its widgets, and its signature dictionary too, so that the copy
        // does not read as signed. (The library's removeField fails on widgets without appearance.)
        for (const w of field.widgets) {
          if (!w.ref) continue;
          for (const page of pages) drop(page.node.lookup(PDFName.of('Annots')), w.ref);
          if (w.ref !== field.ref) ctx.delete(w.ref);
        }
        const parent = field.dict.lookup(PDFName.of('Parent'));
        drop(parent instanceof PDFDict ? parent.lookup(PDFName.of('Kids')) : acro.lookup(PDFName.of('Fields')), field.ref);
        const v = field.dict.get(PDFName.of('V'));
        if (v instanceof PDFRef) ctx.delete(v);
        if (field.ref) ctx.delete(field.ref);
      }
      for (const f of doc.getForm().getFields()) f.enableReadOnly();
      acro.delete(PDFName.of('SigFlags'));
      doc.catalog.delete(PDFName.of('Perms'));
    }
    return doc.save();
  }

  function hasByteRange(bytes) {
    return findAll(u8(bytes), '/ByteRange', 1).length > 0;
  }

  // ---------------------------------------------------------------------------------------------
  // Verification

  /**
   * The signature dictionaries of a file, in file order: [{range}]. Every "/ByteRange [a b c d]" of
   * the text counts, except one that sits inside a string or inside stream data of its object (a
   * reason, a name, the appearance of an earlier signature, an embedded file): the object is read
   * from its "N G obj" line up to that point. Only this object is read, so a byte changed elsewhere
   * cannot hide a signature.
   */
  function signatureDicts(bytes) {
    const out = [];
    for (const at of findAll(bytes, '/ByteRange')) {
      const text = latin1Text(bytes, at + 10, Math.min(bytes.length, at + 10 + 120));
      const m = /^\s*\[\s*(\d+)\s+(\d+)\s+(\d+)\s+(\d+)\s*\]/.exec(text);
      if (m && inObjectSyntax(bytes, at)) out.push({ range: m.slice(1, 5).map(Number) });
    }
    return out;
  }

  /** Offset just after the last "N G obj" that starts a line before `at`, or -1. */
  function objectStart(bytes, at) {
    const re = /(?:^|[\r\n])[ \t]*\d+[ \t\r\n]+\d+[ \t\r\n]+obj\b/g;
    for (let span = 65536; ; span *= 4) {
      const from = Math.max(0, at - span);
      const text = latin1Text(bytes, from, at);
      let last = null;
      for (let m; (m = re.exec(text)); ) last = m;
      re.lastIndex = 0;
      if (last) return from + last.index + last[0].length;
      if (from === 0) return -1;
    }
  }

  const STREAM = latin1('stream');
  const ENDSTREAM = latin1('endstream');

  /** Whether offset `at` is in the object's own syntax: not in a string, a comment or stream data. */
  function inObjectSyntax(bytes, at) {
    const start = objectStart(bytes, at);
    if (start < 0) return true;
    let depth = 0;
    let hex = false;
    let comment = false;
    for (let i = start; i < at; i++) {
      const c = bytes[i];
      if (depth) {
        if (c === 0x5c) i++;
        else if (c === 0x28) depth++;
        else if (c === 0x29) depth--;
      } else if (hex) {
        if (c === 0x3e) hex = false;
      } else if (comment) {
        if (c === 0x0a || c === 0x0d) comment = false;
      } else if (c === 0x28) depth = 1;
      else if (c === 0x25) comment = true;
      else if (c === 0x3c) {
        if (bytes[i + 1] === 0x3c) i++;
        else hex = true;
      } else if (c === 0x73 && startsWithAt(bytes, i, STREAM) && (bytes[i + 6] === 0x0a || bytes[i + 6] === 0x0d)) {
        const end = indexOfBytes(bytes, ENDSTREAM, i + 6);
        if (end < 0 || end >= at) return false;
        i = end + ENDSTREAM.length - 1;
      }
    }
    return !depth && !hex && !comment;
  }

  function startsWithAt(b, i, pat) {
    for (let k = 0; k < pat.length; k++) if (b[i + k] !== pat[k]) return false;
    return true;
  }

  function indexOfBytes(b, pat, from) {
    for (let i = b.indexOf(pat[0], from); i !== -1; i = b.indexOf(pat[0], i + 1)) {
      if (startsWithAt(b, i, pat)) return i;
    }
    return -1;
  }

  /** The gap [b, c) must be exactly one hex string: "<", hex digits and white space, ">". */
  function gapHex(bytes, b, c) {
    if (bytes[b] !== 0x3c || bytes[c - 1] !== 0x3e) return null;
    let s = '';
    for (let i = b + 1; i < c - 1; i += 4096) {
      const chunk = bytes.subarray(i, Math.min(c - 1, i + 4096));
      for (let k = 0; k < chunk.length; k++) {
        const ch = chunk[k];
        if (!isHexDigit(ch) && !isWs(ch)) return null;
      }
      s += latin1Text(chunk, 0, chunk.length);
    }
    return s.replace(/\s+/g, '').toLowerCase();
  }

  function parseSigningTime(text) {
    let m = /^(\d{4})(\d{2})(\d{2})(\d{2})(\d{2})(\d{2})/.exec(text);
    let y;
    if (m) y = Number(m[1]);
    else {
      m = /^(\d{2})(\d{2})(\d{2})(\d{2})(\d{2})(\d{2})?/.exec(text);
      if (!m) return null;
      y = Number(m[1]);
      y += y < 50 ? 2000 : 1900;
    }
    return new Date(Date.UTC(y, m[2] - 1, m[3], m[4], m[5], m[6] ? Number(m[6]) : 0));
  }

  /** PSS parameters: {hash, saltLength} or null when WebCrypto could not check them. */
  function pssParams(der, paramsNode) {
    let hash = 'SHA-1';
    let mgfHash = 'SHA-1';
    let saltLength = 20;
    if (paramsNode && paramsNode.tag === 0x30) {
      for (const k of derKids(der, paramsNode)) {
        const inner = derKids(der, k)[0];
        if (k.tag === 0xa0) hash = DIGEST_BY_OID[derOidText(der, derKids(der, inner)[0])];
        else if (k.tag === 0xa1) {
          const [mgfOid, mgfAlg] = derKids(der, inner);
          if (derOidText(der, mgfOid) !== OID.mgf1) return null;
          mgfHash = DIGEST_BY_OID[derOidText(der, derKids(der, mgfAlg)[0])];
        } else if (k.tag === 0xa2) saltLength = Number(bigFromBytes(der.subarray(inner.start, inner.end)));
        else if (k.tag === 0xa3) {
          if (Number(bigFromBytes(der.subarray(inner.start, inner.end))) !== 1) return null;
        }
      }
    } else if (paramsNode && paramsNode.tag !== 0x05) return null;
    if (!hash || hash !== mgfHash) return null;
    return { hash, saltLength };
  }

  async function checkSignature(bytes, found, order) {
    const [a, b, c, d] = found.range;
    const rep = {
      range: found.range.slice(),
      state: 'invalid',
      name: '',
      when: null,
      selfSigned: false,
      coversAll: false,
      order,
      // What a valid state means: integrity and the signer's key, never trust in the signer.
      checked: 'integrity and signer key; no chain of trust',
      detail: '',
    };
    const len = bytes.length;
    if (!found.range.every((x) => Number.isSafeInteger(x) && x >= 0) || a !== 0 || !(b > 0) || !(c > b) || c + d > len) {
      rep.detail = 'byte range';
      return rep;
    }
    rep.coversAll = c + d === len;
    try {
      const hex = gapHex(bytes, b, c);
      if (hex == null) {
        rep.detail = 'contents';
        return rep;
      }
      const der = fromHex(hex);
      const ci = derNode(der, 0);
      const [ciType, ciBody] = derKids(der, ci);
      if (derOidText(der, ciType) !== OID.signedData || ciBody.tag !== 0xa0) throw fail('der');
      const sd = derKids(der, ciBody)[0];
      const sdKids = derKids(der, sd);
      const certsNode = sdKids.find((k) => k.tag === 0xa0);
      const signerInfos = sdKids[sdKids.length - 1];
      const si = derKids(der, signerInfos)[0];
      const sk = derKids(der, si);
      const sid = sk[1];
      const digestOid = derOidText(der, derKids(der, sk[2])[0]);
      let i = 3;
      const attrsNode = sk[3] && sk[3].tag === 0xa0 ? sk[i++] : null;
      const sigAlg = derKids(der, sk[i]);
      const sigValue = sk[i + 1];
      if (!sigValue || sigValue.tag !== 0x04) throw fail('der');
      const sigOid = derOidText(der, sigAlg[0]);

      // Signer certificate: the one whose serial matches the signer's, else the first.
      if (!certsNode) {
        rep.detail = 'no certificate';
        return rep;
      }
      let sidSerial = null;
      if (sid.tag === 0x30) sidSerial = derBytes(der, derKids(der, sid)[1]);
      let cert = null;
      for (const node of derKids(der, certsNode)) {
        if (node.tag !== 0x30) continue;
        const tk = derKids(der, derKids(der, node)[0]);
        const s0 = tk[0].tag === 0xa0 ? 1 : 0;
        const info = { serial: tk[s0], issuer: tk[s0 + 2], subject: tk[s0 + 4], spki: tk[s0 + 5] };
        if (!cert) cert = info;
        if (sidSerial && sameBytes(derBytes(der, info.serial), sidSerial)) {
          cert = info;
          break;
        }
      }
      if (!cert) {
        rep.detail = 'no certificate';
        return rep;
      }
      rep.selfSigned = sameBytes(derBytes(der, cert.issuer), derBytes(der, cert.subject));
      for (const set of derKids(der, cert.subject)) {
        for (const atv of derKids(der, set)) {
          const [t, v] = derKids(der, atv);
          if (derOidText(der, t) === OID.commonName) rep.name = derText(der, v);
        }
      }

      const sub = subtle();
      const digestAlg = DIGEST_BY_OID[digestOid];
      if (!digestAlg || (!sub && digestAlg !== 'SHA-256')) {
        rep.state = 'unsupported';
        rep.detail = 'digest algorithm ' + digestOid;
        return rep;
      }
      // Which verification the signature algorithm calls for.
      let verify = null;
      if (sigOid in RSA_PKCS1_HASH) {
        const hash = RSA_PKCS1_HASH[sigOid] || digestAlg;
        if (sub) verify = { name: 'RSASSA-PKCS1-v1_5', hash };
        else if (hash === 'SHA-256') verify = { name: 'js' };
      } else if (sigOid === OID.rsaPss && sub) {
        const pss = pssParams(der, sigAlg[1]);
        if (pss) verify = { name: 'RSA-PSS', hash: pss.hash, saltLength: pss.saltLength };
      }
      if (!verify) {
        rep.state = 'unsupported';
        rep.detail = 'signature algorithm ' + sigOid;
        return rep;
      }

      const ranges = [bytes.subarray(a, a + b), bytes.subarray(c, c + d)];
      const h = await digestParts(digestAlg, ranges);
      let digestOk = true;
      let signed = null;
      if (attrsNode) {
        let md = null;
        for (const attr of derKids(der, attrsNode)) {
          const [t, vals] = derKids(der, attr);
          const oid = derOidText(der, t);
          const v = derKids(der, vals)[0];
          if (oid === OID.messageDigest && v && v.tag === 0x04) md = der.subarray(v.start, v.end);
          if (oid === OID.signingTime && v) rep.when = parseSigningTime(derText(der, v));
        }
        digestOk = md != null && sameBytes(md, h);
        signed = der.slice(attrsNode.off, attrsNode.end);
        signed[0] = 0x31;
      }
      const sig = der.subarray(sigValue.start, sigValue.end);
      const spki = derBytes(der, cert.spki);
      let ok;
      if (verify.name === 'js') {
        ok = jsRsaVerify(spki, signed ? sha256(signed) : h, sig);
      } else {
        const key = await sub.importKey('spki', spki, { name: verify.name, hash: verify.hash }, false, ['verify']);
        const params = verify.name === 'RSA-PSS' ? { name: 'RSA-PSS', saltLength: verify.saltLength } : { name: verify.name };
        ok = await sub.verify(params, key, sig, signed || concat(ranges));
      }
      if (ok && digestOk) rep.state = rep.coversAll ? 'ok' : 'extended';
      else rep.detail = digestOk ? 'signature' : 'digest';
    } catch (e) {
      rep.state = 'invalid';
      rep.detail = 'unreadable: ' + (e && e.message);
    }
    return rep;
  }

  async function listSignatures(bytes) {
    bytes = u8(bytes);
    if (!hasByteRange(bytes)) return [];
    const found = signatureDicts(bytes);
    const out = [];
    for (let i = 0; i < found.length; i++) out.push(await checkSignature(bytes, found[i], i));
    return out;
  }

  // ---------------------------------------------------------------------------------------------

  const PdfSign = {
    makeIdentity,
    sign,
    addField,
    flatten,
    hasByteRange,
    findFields,
    listSignatures,
    humanDate,
    hasSubtle: () => !!subtle(),
    identFromStore: (o) => o,
    _forceJs: false,
    // Internals, exposed for tests of the fallback arithmetic and the file layout.
    _internal: {
      sha256, sha256Stream, digest, rsaSign, generateJsKey, jsRsaSign, jsRsaVerify, modPow, modInv, egcd,
      isProbablePrime, tailInfo, pdfStr, pdfDate, derTime, buildCms, parseSigningTime,
    },
  };

  if (root.PdfSignApi && typeof root.PdfSignApi === 'object') Object.assign(root.PdfSignApi, PdfSign);
  root.PdfSign = PdfSign;
})(typeof window !== 'undefined' ? window : globalThis);
