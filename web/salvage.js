// Repair of PDF files cut short (an interrupted download): such files often lose the catalogue and
// the page tree, which writers put near the end. Pure: bytes in, bytes out.

function latin1(bytes) {
  let text = "";
  for (let i = 0; i < bytes.length; i += 32768) {
    text += String.fromCharCode.apply(null, bytes.subarray(i, i + 32768));
  }
  return text;
}

/**
 * Rebuilds a minimal catalogue and page tree for a file cut short, from the page objects still in
 * it, in file order; leaves the cross-reference table to pdf.js's own rebuild. Answers
 * `{bytes, count}`, or null when no page object is left.
 */
function salvagePdf(bytes) {
  const text = latin1(bytes);
  const heads = [];
  const headRe = /(\d+)[\0\t\n\f\r ]+(\d+)[\0\t\n\f\r ]+obj\b/g;
  for (let m; (m = headRe.exec(text)); ) heads.push({ num: Number(m[1]), start: m.index, end: m.index + m[0].length });
  if (!heads.length) return null;
  const maxN = Math.max(...heads.map((h) => h.num));
  const last = text.lastIndexOf("endobj");
  const keep = last > 0 ? last + "endobj".length : bytes.length;
  const pages = [];
  heads.forEach((h, i) => {
    // A page whose object starts after the last "endobj" was being written when the file ended: it
    // is cut away below, and a page tree naming it would make the whole document fail.
    if (last > 0 && h.start > last) return;
    const bodyEnd = i + 1 < heads.length ? heads[i + 1].start : text.length;
    const head = text.slice(h.end, Math.min(bodyEnd, h.end + 1500));
    if (/\/Type[\0\t\n\f\r ]*\/Page(?![A-Za-z])/.test(head)) pages.push(h.num);
  });
  if (!pages.length) return null;
  const cat = maxN + 1;
  const tree = maxN + 2;
  const tail =
    "\n" +
    `${cat} 0 obj\n<</Type/Catalog/Pages ${tree} 0 R>>\nendobj\n` +
    `${tree} 0 obj\n<</Type/Pages/Kids[${pages.map((n) => n + " 0 R").join(" ")}]/Count ${pages.length}>>\nendobj\n` +
    `trailer\n<</Root ${cat} 0 R/Size ${maxN + 3}>>\nstartxref\n0\n%%EOF\n`;
  const out = new Uint8Array(keep + tail.length);
  out.set(bytes.subarray(0, keep));
  for (let i = 0; i < tail.length; i++) out[keep + i] = tail.charCodeAt(i);
  return { bytes: out, count: pages.length };
}

export { salvagePdf };
