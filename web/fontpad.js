// TrueType files made safe for subsetting. The subsetter writes glyph offsets in the short form,
// which counts in units of two bytes, but copies glyphs at their own length: a font whose glyphs
// have odd lengths (Roboto has hundreds) comes out with every later glyph read from the wrong
// place, and the written PDF shows blanks. Padding each glyph to a multiple of four bytes, as most
// font tools do, keeps every offset even. Pure: bytes in, bytes out.

import { asBytes } from "./fontfile.js";

const TRUETYPE = new Set([0x00010000, 0x74727565]); // version 1.0 and "true"
const HEAD_CHECKSUM_ADJUST = 8;
const HEAD_LOCA_FORMAT = 50;
const MAXP_NUM_GLYPHS = 4;
const CHECKSUM_MAGIC = 0xb1b0afba;

const pad4 = (n) => (n + 3) & ~3;

function tableRecords(dv) {
  const out = [];
  const count = dv.getUint16(4);
  for (let i = 0; i < count; i++) {
    const at = 12 + 16 * i;
    const tag = String.fromCharCode(dv.getUint8(at), dv.getUint8(at + 1), dv.getUint8(at + 2), dv.getUint8(at + 3));
    out.push({ tag, offset: dv.getUint32(at + 8), length: dv.getUint32(at + 12) });
  }
  return out;
}

function glyphOffsets(dv, loca, count, long) {
  const out = new Array(count + 1);
  for (let i = 0; i <= count; i++) {
    out[i] = long ? dv.getUint32(loca.offset + 4 * i) : 2 * dv.getUint16(loca.offset + 2 * i);
  }
  return out;
}

function checksum(bytes) {
  const padded = new Uint8Array(pad4(bytes.length));
  padded.set(bytes);
  const dv = new DataView(padded.buffer);
  let sum = 0;
  for (let i = 0; i < padded.length; i += 4) sum = (sum + dv.getUint32(i)) >>> 0;
  return sum;
}

/** Writes an sfnt file from its version and tables `[{tag, data}]` (in the order given). */
function buildSfnt(version, tables) {
  const count = tables.length;
  const log2 = Math.floor(Math.log2(count));
  const headerLen = 12 + 16 * count;
  let size = headerLen;
  for (const t of tables) size += pad4(t.data.length);
  const out = new Uint8Array(size);
  const dv = new DataView(out.buffer);
  dv.setUint32(0, version);
  dv.setUint16(4, count);
  dv.setUint16(6, 16 * 2 ** log2);
  dv.setUint16(8, log2);
  dv.setUint16(10, 16 * count - 16 * 2 ** log2);
  let at = headerLen;
  let headAt = -1;
  tables.forEach((t, i) => {
    const rec = 12 + 16 * i;
    for (let k = 0; k < 4; k++) dv.setUint8(rec + k, t.tag.charCodeAt(k));
    dv.setUint32(rec + 4, checksum(t.data));
    dv.setUint32(rec + 8, at);
    dv.setUint32(rec + 12, t.data.length);
    out.set(t.data, at);
    if (t.tag === "head") headAt = at;
    at += pad4(t.data.length);
  });
  if (headAt >= 0) dv.setUint32(headAt + HEAD_CHECKSUM_ADJUST, (CHECKSUM_MAGIC - checksum(out)) >>> 0);
  return out;
}

/**
 * The font with every glyph padded to a multiple of four bytes and long glyph offsets, when some
 * glyph has an odd length or offset; otherwise (and for anything but a plain TrueType file) the
 * very bytes given.
 */
function evenGlyphs(bytes) {
  const src = asBytes(bytes);
  if (src.length < 12) return src;
  const dv = new DataView(src.buffer, src.byteOffset, src.byteLength);
  const version = dv.getUint32(0);
  if (!TRUETYPE.has(version)) return src;
  try {
    const recs = tableRecords(dv);
    const byTag = new Map(recs.map((r) => [r.tag, r]));
    const glyf = byTag.get("glyf");
    const loca = byTag.get("loca");
    const head = byTag.get("head");
    const maxp = byTag.get("maxp");
    if (!glyf || !loca || !head || !maxp) return src;
    const count = dv.getUint16(maxp.offset + MAXP_NUM_GLYPHS);
    const long = dv.getInt16(head.offset + HEAD_LOCA_FORMAT) === 1;
    const offs = glyphOffsets(dv, loca, count, long);
    if (offs.every((o) => o % 2 === 0)) return src;

    const glyphs = [];
    const newOffs = [0];
    let total = 0;
    for (let i = 0; i < count; i++) {
      const from = Math.min(offs[i], glyf.length);
      const to = Math.min(Math.max(offs[i + 1], from), glyf.length);
      const g = src.subarray(glyf.offset + from, glyf.offset + to);
      glyphs.push(g);
      total += g.length ? pad4(g.length) : 0;
      newOffs.push(total);
    }
    const newGlyf = new Uint8Array(total);
    glyphs.forEach((g, i) => newGlyf.set(g, newOffs[i]));
    const newLoca = new Uint8Array(4 * (count + 1));
    const ldv = new DataView(newLoca.buffer);
    newOffs.forEach((o, i) => ldv.setUint32(4 * i, o));
    const newHead = src.slice(head.offset, head.offset + head.length);
    const hdv = new DataView(newHead.buffer);
    hdv.setUint32(HEAD_CHECKSUM_ADJUST, 0);
    hdv.setInt16(HEAD_LOCA_FORMAT, 1);

    const tables = recs.map((r) => {
      if (r.tag === "glyf") return { tag: r.tag, data: newGlyf };
      if (r.tag === "loca") return { tag: r.tag, data: newLoca };
      if (r.tag === "head") return { tag: r.tag, data: newHead };
      return { tag: r.tag, data: src.subarray(r.offset, r.offset + r.length) };
    });
    return buildSfnt(version, tables);
  } catch {
    return src; // a table directory that does not hold together: leave the file to the parser
  }
}

export { evenGlyphs };
