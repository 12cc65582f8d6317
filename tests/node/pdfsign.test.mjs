// Signing: the identity and its certificate, signing by incremental update, empty fields, flattening,
// and the error words. Files signed here must verify in poppler (pdfsig) and OpenSSL.
import assert from 'node:assert/strict';
import { X509Certificate } from 'node:crypto';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { before, describe, test } from 'node:test';
import { PDFDocument } from 'pdf-lib';
import { formPdf, smallPdf } from '../fixtures/sign/make-fixtures.mjs';
import {
  latin1, lastMatch, loadEngine, needs, pdfsigVerify, readSignatures, run, signedBytes, tempDir,
} from '../fixtures/sign/helpers.mjs';

const PS = await loadEngine();
const dir = tempDir('pdfsign-sign');
const WHEN = new Date(Date.UTC(2024, 2, 5, 13, 7, 9));
let ident;
const fixtures = {};

before(async () => {
  ident = await PS.makeIdentity({ name: 'Zoé Martin', org: ' ACME ', email: 'zoe@example.fr' });
  fixtures.table = await smallPdf({ xref: 'table' });
  fixtures.stream = await smallPdf({ xref: 'stream' });
  fixtures.form = await formPdf();
});

function save(name, bytes) {
  const file = join(dir, name);
  writeFileSync(file, bytes);
  return file;
}

describe('identity', () => {
  test('an empty or blank name throws "name"', async () => {
    await assert.rejects(PS.makeIdentity({ name: '   ' }), { message: 'name' });
    await assert.rejects(PS.makeIdentity({}), { message: 'name' });
  });

  test('the identity holds a non-extractable Web Crypto key and no key in the clear', async () => {
    assert.equal(ident.name, 'Zoé Martin');
    assert.equal(ident.jsKey, null);
    assert.equal(ident.privateKey.extractable, false);
    await assert.rejects(crypto.subtle.exportKey('pkcs8', ident.privateKey));
    assert.ok(ident.created <= Date.now());
  });

  test('the certificate is self-signed, X.509 v3, with the subject, serial, validity and extensions', () => {
    const x = new X509Certificate(Buffer.from(ident.cert));
    assert.equal(x.subject, 'CN=Zoé Martin\nO=ACME\nemailAddress=zoe@example.fr');
    assert.equal(x.issuer, x.subject);
    assert.ok(x.verify(x.publicKey), 'self-signature verifies');
    assert.equal(x.publicKey.asymmetricKeyDetails.modulusLength, 2048);
    assert.equal(x.publicKey.asymmetricKeyDetails.publicExponent, 65537n);
    assert.equal(x.serialNumber.length, 32, '16 bytes');
    assert.ok(parseInt(x.serialNumber.slice(0, 2), 16) < 0x80);
    const from = Date.parse(x.validFrom);
    assert.ok(Math.abs(from - (ident.created - 60000)) < 2000);
    assert.equal(Date.parse(x.validTo) - from, 3650 * 86400000);
    assert.equal(x.ca, false);
    const raw = Buffer.from(x.raw);
    const subject = Buffer.from(ident.subjectDer);
    const first = raw.indexOf(subject);
    assert.ok(first > 0 && raw.indexOf(subject, first + 1) > first, 'issuer and subject are the identity subject');
    assert.ok(raw.includes(Buffer.from(ident.serialDer)));
  });

  test('openssl reads the extensions as critical basic constraints and key usage', { skip: needs('openssl') }, () => {
    const f = save('cert.der', ident.cert);
    const r = run('openssl', ['x509', '-inform', 'DER', '-in', f, '-noout', '-text']);
    assert.equal(r.code, 0, r.out);
    assert.match(r.stdout, /Version: 3/);
    assert.match(r.stdout, /Signature Algorithm: sha256WithRSAEncryption/);
    assert.match(r.stdout, /X509v3 Basic Constraints: critical\s+CA:FALSE/);
    assert.match(r.stdout, /X509v3 Key Usage: critical\s+Digital Signature, Non Repudiation/);
  });
});

describe('signing', () => {
  const signed = {};
  before(async () => {
    const opt = { page: 1, rect: [50, 600, 250, 660], reason: 'Accord (final)', location: 'Lyon', when: WHEN };
    signed.table = await PS.sign(fixtures.table, opt, ident);
    signed.stream = await PS.sign(fixtures.stream, opt, ident);
    signed.twice = await PS.sign(signed.table.bytes, { page: 2, rect: [300, 600, 500, 660] }, ident);
  });

  test('the original file is an unchanged prefix of the signed one (cmp)', { skip: needs('cmp') }, () => {
    for (const [orig, out] of [
      [fixtures.table, signed.table.bytes], [fixtures.stream, signed.stream.bytes], [signed.table.bytes, signed.twice.bytes],
    ]) {
      const a = save('orig.pdf', orig);
      const b = save('signed.pdf', out);
      const r = run('cmp', [a, b]);
      assert.equal(r.code, 1);
      assert.match(r.stderr, /EOF on .*orig\.pdf/);
    }
  });

  test('pdfsig says every signature is valid, and the last one covers the whole document', { skip: needs('pdfsig') }, () => {
    for (const [name, s, count] of [['table', signed.table, 1], ['stream', signed.stream, 1], ['twice', signed.twice, 2]]) {
      const rep = pdfsigVerify(save(`${name}.pdf`, s.bytes));
      assert.equal(rep.length, count, name);
      assert.ok(rep.every((x) => x.valid), `${name}: ${rep.map((x) => x.text).join('\n')}`);
      assert.ok(rep.at(-1).total, name);
      if (count === 2) assert.equal(rep[0].total, false);
      assert.match(rep[0].text, /Signer Certificate Common Name: Zoé Martin/);
    }
  });

  test('qpdf finds the signed files sound', { skip: needs('qpdf') }, () => {
    for (const s of [signed.table, signed.stream, signed.twice]) {
      const r = run('qpdf', ['--check', save('check.pdf', s.bytes)]);
      assert.equal(r.code, 0, r.out);
    }
  });

  test('openssl cms -verify accepts the CMS object over the signed byte ranges', { skip: needs('openssl') }, () => {
    for (const s of [signed.table, signed.stream, signed.twice]) {
      for (const sig of readSignatures(s.bytes)) {
        const der = save('sig.der', sig.der);
        const data = save('data.bin', signedBytes(s.bytes, sig.range));
        const r = run('openssl', ['cms', '-verify', '-binary', '-noverify', '-inform', 'DER', '-in', der, '-content', data, '-out', '/dev/null']);
        assert.equal(r.code, 0, r.out);
        assert.match(r.stderr, /Verification successful/);
      }
    }
  });

  test('openssl asn1parse shows the SignedData layout', { skip: needs('openssl') }, () => {
    const [sig] = readSignatures(signed.table.bytes);
    const r = run('openssl', ['asn1parse', '-inform', 'DER', '-in', save('sig.der', sig.der)]);
    assert.equal(r.code, 0, r.out);
    const objects = [...r.stdout.matchAll(/OBJECT\s+:(.+)/g)].map((m) => m[1].trim());
    assert.deepEqual(objects, [
      'pkcs7-signedData', 'sha256', 'pkcs7-data',
      // the certificate: signature algorithm, issuer, subject, key, extensions, signature algorithm
      'sha256WithRSAEncryption', 'commonName', 'organizationName', 'emailAddress',
      'commonName', 'organizationName', 'emailAddress', 'rsaEncryption',
      'X509v3 Basic Constraints', 'X509v3 Key Usage', 'sha256WithRSAEncryption',
      // the signer: issuer, digest, signed attributes, signature algorithm
      'commonName', 'organizationName', 'emailAddress',
      'sha256', 'contentType', 'pkcs7-data', 'signingTime', 'messageDigest', 'rsaEncryption',
    ]);
    const lines = r.stdout.trim().split('\n').map((l) => ({
      depth: Number(/d=(\d+)/.exec(l)[1]),
      what: l.replace(/^.*(prim|cons): /, '').replace(/\s+/g, ' ').trim(),
    }));
    const at = (depth, from = 0) => lines.slice(from).filter((l) => l.depth === depth).map((l) => l.what);
    // SignedData: version 1, digest algorithms, content info without content, certificates, signer infos
    assert.deepEqual(at(3), ['INTEGER :01', 'SET', 'SEQUENCE', 'cont [ 0 ]', 'SET']);
    assert.deepEqual(at(4).slice(0, 2), ['SEQUENCE', 'OBJECT :pkcs7-data']);
    const signerInfos = lines.findLastIndex((l) => l.depth === 3);
    // SignerInfo: version 1, issuer and serial, digest algorithm, [0] attributes, algorithm, signature
    assert.deepEqual(at(5, signerInfos), ['INTEGER :01', 'SEQUENCE', 'SEQUENCE', 'cont [ 0 ]', 'SEQUENCE', 'OCTET STRING [HEX DUMP]:' + at(5, signerInfos)[5].split(':')[1]]);
    assert.match(r.stdout, /UTCTIME\s+:240305130709Z/);
    assert.match(r.stdout, /OCTET STRING\s+\[HEX DUMP\]:[0-9A-F]{64}\n/);
    assert.match(r.stdout, /OCTET STRING\s+\[HEX DUMP\]:[0-9A-F]{512}\n/);
    assert.doesNotMatch(r.stdout, /pkcs7-data\s*\n[^\n]*OCTET STRING/);
  });

  test('a table file gets a table, a stream file gets an xref stream numbered /Size - 1', () => {
    const t = latin1(signed.table.bytes).slice(fixtures.table.length);
    assert.match(t, /\nxref\n/);
    assert.match(t, /trailer\n<<\/Root 2 0 R\/Info 3 0 R\/ID \[ <a1b2c3[0-9a-f]+> <a1b2c3[0-9a-f]+> \]\/Size \d+\/Prev \d+>>\nstartxref\n\d+\n%%EOF\n$/);
    const prevTable = Number(/startxref\s+(\d+)\s+%%EOF\s*$/.exec(latin1(fixtures.table))[1]);
    assert.equal(Number(/\/Prev (\d+)/.exec(t)[1]), prevTable);
    for (const line of t.split('xref\n')[1].split('trailer')[0].match(/^\d{10} \d{5} n \n/gm)) assert.equal(line.length, 20);

    const s = latin1(signed.stream.bytes).slice(fixtures.stream.length);
    const m = /\n(\d+) 0 obj\n<<\/Type\/XRef\/Size (\d+)\/W\[1 4 2\]\/Index\[([\d ]+)\]\/Root [^/]+\/Info [^/]+\/ID [^/]+\/Prev (\d+)\/Length (\d+)>>\nstream\n/.exec(s);
    assert.ok(m, s.slice(-400));
    assert.equal(Number(m[1]), Number(m[2]) - 1);
    const index = m[3].split(' ').map(Number);
    let count = 0;
    for (let i = 1; i < index.length; i += 2) count += index[i];
    assert.equal(Number(m[5]), count * 7);
    assert.ok(index.includes(Number(m[1])) || index.some((v, i) => i % 2 === 0 && v <= m[1] && m[1] < v + index[i + 1]));
    assert.match(s, /endstream\nendobj\nstartxref\n\d+\n%%EOF\n$/);
  });

  test('the second update points back at the first one', () => {
    const first = latin1(signed.table.bytes);
    const at = Number(/startxref\n(\d+)\n%%EOF\n$/.exec(first)[1]);
    const second = latin1(signed.twice.bytes).slice(first.length);
    assert.equal(Number(/\/Prev (\d+)>>/.exec(second)[1]), at);
  });

  test('the byte range has ten-digit numbers and excludes exactly the hex string', () => {
    for (const s of [signed.table, signed.stream, signed.twice]) {
      const text = latin1(s.bytes);
      const m = lastMatch(s.bytes, /\/ByteRange\[0 (\d{10}) (\d{10}) (\d{10})\]\/Contents</g);
      const [c1, c2, n] = m.slice(1).map(Number);
      assert.equal(c2 - c1, 18002);
      assert.equal(c2 + n, s.bytes.length);
      assert.equal(text[c1], '<');
      assert.equal(text[c2 - 1], '>');
      assert.match(text.slice(c1 + 1, c2 - 1), /^[0-9a-f]{18000}$/);
    }
  });

  test('the signature dictionary and the new widget are written as specified', () => {
    const t = latin1(signed.table.bytes);
    assert.match(t, /\/ByteRange\[0 \d{10} \d{10} \d{10}\]\/Contents<[0-9a-f]{18000}>\/M\(D:20240305\d{6}[+-]\d\d'\d\d'\)\/Name<FEFF005a006f00e90020004d0061007200740069006e>\/Reason\(Accord \\\(final\\\)\)\/Location\(Lyon\)\/ContactInfo\(zoe@example.fr\)>>/);
    assert.match(t, /<<\/Type\/Annot\/Subtype\/Widget\/FT\/Sig\/T\(Signature1\)\/Rect\[50\.00 600\.00 250\.00 660\.00\]\/F 132\/P \d+ 0 R\/V \d+ 0 R\/AP<<\/N \d+ 0 R>>>>/);
    assert.equal(signed.table.name, 'Signature1');
    assert.equal(signed.twice.name, 'Signature2');
  });

  test('the appearance holds the name in Latin-1 and the escaped reason', () => {
    const b = Buffer.from(signed.table.bytes);
    const t = latin1(b);
    const ap = /<<\/Type\/XObject\/Subtype\/Form\/BBox\[0 0 200\.00 60\.00\]\/Resources<<\/Font<<\/F1<<\/Type\/Font\/Subtype\/Type1\/BaseFont\/Helvetica\/Encoding\/WinAnsiEncoding>>>>>>\/Length (\d+)>>stream\n/.exec(t);
    assert.ok(ap);
    const content = t.slice(ap.index + ap[0].length, ap.index + ap[0].length + Number(ap[1]));
    assert.equal(t.slice(ap.index + ap[0].length + Number(ap[1]), ap.index + ap[0].length + Number(ap[1]) + 10), '\nendstream');
    assert.match(content, /^q 0\.97 0\.98 0\.99 rg 0 0 200\.00 60\.00 re f Q\nq 0\.45 0\.5 0\.6 RG 0\.75 w 0\.4 0\.4 199\.20 59\.20 re S Q\nBT \/F1 (\d+\.\d\d) Tf 0\.1 0\.12 0\.2 rg\n/);
    assert.ok(content.includes('(Sign\xe9 num\xe9riquement par) Tj\n'));
    assert.ok(content.includes('(Zo\xe9 Martin) Tj\n'));
    assert.ok(content.includes('(Accord \\(final\\)) Tj\nET\n'));
    assert.match(content, /\(Date : 2024\.03\.05 \d\d:07:09 [+-]\d\d:\d\d\) Tj/);
    const fs = Number(/\/F1 (\S+) Tf/.exec(content)[1]);
    assert.equal(fs.toFixed(2), Math.max(4, Math.min(10, (60 - 8) / (4 * 1.25), (200 - 8) / (23 * 0.55))).toFixed(2));
  });

  test('a 40 x 20 rectangle gives the smallest font size', async () => {
    const s = await PS.sign(fixtures.table, { rect: [10, 10, 50, 30], when: WHEN }, ident);
    assert.match(latin1(s.bytes), /BT \/F1 4\.00 Tf/);
  });

  test('without a form, signing creates one in the catalogue with the widget and SigFlags 3', async () => {
    const t = latin1(signed.table.bytes).slice(fixtures.table.length);
    assert.match(t, /\/AcroForm <<\n\/SigFlags 3\n\/Fields \[ (\d+) 0 R \]\n>>/);
    const doc = await PDFDocument.load(signed.table.bytes);
    assert.equal(doc.getForm().getFields().length, 1);
  });

  test('an existing Signature1 makes the new field Signature2', async () => {
    const s = await PS.sign(fixtures.form, { rect: [1, 1, 101, 51], when: WHEN }, ident);
    assert.equal(s.name, 'Signature2');
  });

  test('signing an existing field: the kid gets the appearance, the parent field gets /V', { skip: needs('pdfsig') }, async () => {
    const s = await PS.sign(fixtures.form, { page: 2, fieldName: 'Parent', when: WHEN }, ident);
    assert.equal(s.name, null);
    const fields = await PS.findFields(s.bytes);
    assert.deepEqual(fields.find((f) => f.name === 'Parent'), { name: 'Parent', page: 2, rect: [300, 60, 500, 120], signed: true });
    assert.deepEqual(fields.find((f) => f.name === 'Signature1').signed, false);
    const upd = latin1(s.bytes).slice(fixtures.form.length);
    assert.match(upd, /\/BBox\[0 0 200\.00 60\.00\]/);
    assert.match(upd, /\/Subtype \/Widget\n\/Rect \[ 300 60 500 120 \]\n\/F 132\n\/P \d+ 0 R\n\/Parent \d+ 0 R\n\/AP <<\n\/N \d+ 0 R\n>>/);
    assert.match(upd, /\/FT \/Sig\n\/T \(Parent\)\n\/Kids \[ \d+ 0 R \]\n\/V \d+ 0 R/);
    const rep = pdfsigVerify(save('parent.pdf', s.bytes));
    assert.ok(rep.some((r) => r.valid && r.total && /Field Name: Parent/.test(r.text)), rep.map((r) => r.text).join());
    const merged = await PS.sign(fixtures.form, { fieldName: 'Signature1', when: WHEN }, ident);
    assert.equal(merged.name, null);
    assert.ok((await PS.findFields(merged.bytes)).find((f) => f.name === 'Signature1').signed);
  });

  test('a name or a reason holding the dictionary keywords does not move the byte range', { skip: needs('pdfsig') }, async () => {
    const tricky = await PS.makeIdentity({ name: '/ByteRange[0 /Contents<' });
    const once = await PS.sign(fixtures.table, { rect: [0, 0, 200, 60], reason: '/ByteRange[0 0000000000 /Contents<00>' }, tricky);
    const twice = await PS.sign(once.bytes, { rect: [0, 100, 200, 160], reason: '/Contents</ByteRange[0 ' }, tricky);
    const rep = pdfsigVerify(save('tricky.pdf', twice.bytes));
    assert.equal(rep.length, 2);
    assert.ok(rep.every((r) => r.valid));
    assert.deepEqual((await PS.listSignatures(twice.bytes)).map((r) => r.state), ['extended', 'ok']);
  });
});

describe('empty fields', () => {
  test('addField writes an unsigned field that can be signed later by name', { skip: needs('pdfsig') }, async () => {
    const added = await PS.addField(fixtures.stream, { page: 2, rect: [100, 100, 300, 150] });
    assert.equal(added.name, 'Signature1');
    assert.equal(PS.hasByteRange(added.bytes), false);
    assert.deepEqual(await PS.findFields(added.bytes), [{ name: 'Signature1', page: 2, rect: [100, 100, 300, 150], signed: false }]);
    const t = latin1(added.bytes).slice(fixtures.stream.length);
    assert.match(t, /<<\/Type\/Annot\/Subtype\/Widget\/FT\/Sig\/T\(Signature1\)\/Rect\[100\.00 100\.00 300\.00 150\.00\]\/F 132\/P \d+ 0 R>>/);
    assert.match(t, /\/SigFlags 3/);
    const s = await PS.sign(added.bytes, { fieldName: 'Signature1' }, ident);
    assert.equal(s.name, null);
    const rep = pdfsigVerify(save('field.pdf', s.bytes));
    assert.equal(rep.length, 1);
    assert.ok(rep[0].valid && rep[0].total);
    assert.deepEqual((await PS.findFields(s.bytes))[0].signed, true);
  });

  test('a named new field keeps its name', async () => {
    const added = await PS.addField(fixtures.table, { page: 1, rect: [0, 0, 10, 10], fieldName: 'Témoin' });
    assert.equal(added.name, 'Témoin');
    assert.match(latin1(added.bytes), /\/T<FEFF005400e9006d006f0069006e>/);
    assert.equal((await PS.findFields(added.bytes))[0].name, 'Témoin');
  });
});

describe('flattening', () => {
  test('the flattened copy draws the appearance, holds no signature, and its fields are read-only', async () => {
    const s = await PS.sign(fixtures.form, { page: 1, rect: [50, 600, 250, 660], when: WHEN }, ident);
    const flat = await PS.flatten(s.bytes);
    assert.equal(PS.hasByteRange(flat), false);
    assert.deepEqual(await PS.listSignatures(flat), []);
    assert.deepEqual(await PS.findFields(flat), []);
    const doc = await PDFDocument.load(flat);
    const form = doc.getForm();
    assert.deepEqual(form.getFields().map((f) => [f.getName(), f.isReadOnly()]), [['Nom', true]]);
    assert.equal(form.acroForm.dict.has(PDFLibName('SigFlags')), false);
    const page1 = doc.getPage(0).node;
    const xobjects = page1.Resources().lookup(PDFLibName('XObject'));
    assert.ok(xobjects.keys().some((k) => k.asString().startsWith('/FlatSig')));
  });

  test('pdfsig sees no signature in the flattened copy', { skip: needs('pdfsig') }, async () => {
    const s = await PS.sign(fixtures.table, { rect: [50, 600, 250, 660] }, ident);
    const r = run('pdfsig', ['-nocert', save('flat.pdf', await PS.flatten(s.bytes))]);
    assert.match(r.out, /does not contain any signatures/);
  });
});

describe('errors and helpers', () => {
  test('no startxref, or a startxref that points elsewhere, is "badpdf"', async () => {
    const cut = fixtures.table.subarray(0, fixtures.table.length - 30);
    await assert.rejects(PS.sign(cut, {}, ident), { message: 'badpdf' });
    const t = latin1(fixtures.table);
    const at = Number(/startxref\n(\d+)/.exec(t)[1]);
    const wrong = Buffer.from(t.replace(/startxref\n\d+/, `startxref\n${String(at - 40).padStart(String(at).length, '0')}`), 'latin1');
    await assert.rejects(PS.sign(wrong, {}, ident), { message: 'badpdf' });
    await assert.rejects(PS.addField(wrong, { rect: [0, 0, 1, 1] }), { message: 'badpdf' });
    const past = Buffer.from(t.replace(/startxref\n\d+/, 'startxref\n99999999'), 'latin1');
    await assert.rejects(PS.sign(past, {}, ident), { message: 'badpdf' });
  });

  test('an encrypted file is refused with "encrypted"', { skip: needs('qpdf') }, async () => {
    const src = save('plain.pdf', fixtures.table);
    const enc = join(dir, 'enc.pdf');
    const r = run('qpdf', ['--encrypt', 'u', 'o', '256', '--', src, enc]);
    assert.equal(r.code, 0, r.out);
    const bytes = new Uint8Array(readFileSync(enc));
    await assert.rejects(PS.sign(bytes, {}, ident), { message: 'encrypted' });
    await assert.rejects(PS.addField(bytes, {}), { message: 'encrypted' });
    await assert.rejects(PS.findFields(bytes), { message: 'encrypted' });
  });

  test('a CMS object larger than the space reserved is "toolarge"', async () => {
    const big = { ...ident, cert: new Uint8Array(9000).fill(0x30) };
    await assert.rejects(PS.sign(fixtures.table, {}, big), { message: 'toolarge' });
  });

  test('the input bytes are never modified', async () => {
    const copy = fixtures.stream.slice();
    await PS.sign(copy, {}, ident);
    await PS.addField(copy, {});
    await PS.flatten(copy);
    await PS.listSignatures(copy);
    assert.deepEqual(copy, fixtures.stream);
  });

  test('hasByteRange, dates and strings', () => {
    assert.equal(PS.hasByteRange(new TextEncoder().encode('x /ByteRange y')), true);
    assert.equal(PS.hasByteRange(fixtures.table), false);
    const d = new Date(2024, 2, 5, 14, 7, 9);
    const off = -d.getTimezoneOffset();
    const z = `${off >= 0 ? '+' : '-'}${String(Math.floor(Math.abs(off) / 60)).padStart(2, '0')}`;
    const m = String(Math.abs(off) % 60).padStart(2, '0');
    assert.equal(PS.humanDate(d), `2024.03.05 14:07:09 ${z}:${m}`);
    const I = PS._internal;
    assert.equal(I.pdfDate(d), `D:20240305140709${z}'${m}'`);
    assert.equal(I.pdfStr('a(b)\\c'), '(a\\(b\\)\\\\c)');
    assert.equal(I.pdfStr('é'), '<FEFF00e9>');
    assert.equal(Buffer.from(I.derTime(new Date(Date.UTC(2049, 11, 31, 23, 59, 59)))).toString('latin1').slice(2), '491231235959Z');
    assert.equal(Buffer.from(I.derTime(new Date(Date.UTC(2050, 0, 1)))).toString('latin1').slice(2), '20500101000000Z');
    assert.equal(PS.identFromStore(ident), ident);
    assert.equal(PS.hasSubtle(), true);
  });

  test('members are merged into an existing PdfSignApi', async () => {
    const src = readFileSync(new URL('../../web/lib/pdfsign.js', import.meta.url), 'utf8');
    const api = { other: 1 };
    new Function('window', src)({ PdfSignApi: api, PDFLib: globalThis.PDFLib, crypto: globalThis.crypto });
    assert.equal(api.other, 1);
    assert.equal(typeof api.sign, 'function');
    assert.equal(typeof api.listSignatures, 'function');
  });
});

function PDFLibName(n) {
  return globalThis.PDFLib.PDFName.of(n);
}
