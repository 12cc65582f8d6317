// Page records made from page 1 alone: the other pages' objects, viewports and sizes come later,
// and whatever asks for them (a render, the writer, the background fill) gets each page's own.
import assert from "node:assert/strict";
import { describe, test } from "node:test";
import { boxesPdf, oddBoxesPdf } from "../fixtures/writer/pdfs.mjs";
import { openPdf } from "../fixtures/text/pdfjs-node.mjs";
import { fillPageSizes, makePageRecords, pageProxy, pageViewports, setResizeListener } from "../../web/pagerecs.js";

/** The records of a fresh document, and the sizes pdf.js gives each page when asked directly. */
async function fresh(bytes) {
  const pdf = await openPdf(bytes);
  const pages = makePageRecords(pdf.doc, await pdf.doc.getPage(1));
  const truth = [];
  for (let n = 1; n <= pdf.doc.numPages; n++) truth.push((await pdf.doc.getPage(n)).getViewport({ scale: 1 }));
  return { pdf, pages, truth };
}

function listenResizes() {
  const seen = [];
  setResizeListener((pg) => seen.push(pg.n));
  return seen;
}

describe("page records on real documents", () => {
  for (const [name, make] of [
    ["every rotation and crop box", () => boxesPdf()],
    ["boxes pdf.js must read with care", () => oddBoxesPdf()],
  ]) {
    test(`${name}: the writer's viewports are each page's own, though only page 1 was fetched`, async () => {
      const { pdf, pages, truth } = await fresh(await make());
      try {
        assert.ok(pages.length > 2);
        assert.ok(pages.slice(1).every((pg) => pg.vp1 === null && pg.proxy === null));
        const vps = await pageViewports(pages);
        assert.equal(vps.length, truth.length);
        vps.forEach((vp, i) => {
          assert.ok(vp, `page ${i + 1} has a viewport`);
          assert.deepEqual(
            [vp.width, vp.height, vp.rotation, vp.transform],
            [truth[i].width, truth[i].height, truth[i].rotation, truth[i].transform],
            `page ${i + 1}`,
          );
          assert.deepEqual([pages[i].w, pages[i].h], [truth[i].width, truth[i].height]);
        });
      } finally {
        await pdf.close();
      }
    });
  }

  test("records start at page 1's size; only pages that turn out otherwise are reported, once", async () => {
    const seen = listenResizes();
    const { pdf, pages, truth } = await fresh(await boxesPdf());
    try {
      for (const pg of pages) assert.deepEqual([pg.w, pg.h], [truth[0].width, truth[0].height]);
      const [a, b] = await Promise.all([pageProxy(pages[2]), pageProxy(pages[2])]);
      assert.equal(a, b);
      assert.equal(await pageProxy(pages[2]), a);
      await fillPageSizes(pages);
      const differ = truth
        .map((vp, i) => (Math.abs(vp.width - truth[0].width) > 1e-6 || Math.abs(vp.height - truth[0].height) > 1e-6 ? i + 1 : 0))
        .filter(Boolean);
      assert.ok(differ.length > 0, "the fixture has pages of other sizes");
      assert.deepEqual([...seen].sort((x, y) => x - y), differ);
      pages.forEach((pg, i) => assert.deepEqual([pg.w, pg.h], [truth[i].width, truth[i].height], `page ${i + 1}`));
    } finally {
      setResizeListener(() => {});
      await pdf.close();
    }
  });

  test("the background fill stops once the document is destroyed, without complaint", async () => {
    const { pdf, pages } = await fresh(await boxesPdf());
    const unfetched = makePageRecords(pdf.doc, pages[0].proxy);
    await pdf.close();
    assert.equal(await fillPageSizes(unfetched), 0);
    assert.ok(unfetched.slice(1).every((pg) => pg.proxy === null));
  });
});

test("a page that cannot be read keeps its estimate; the fill goes on and counts it; a later ask retries", async () => {
  const size = (w, h) => ({ getViewport: () => ({ width: w, height: h }) });
  let broken = true;
  const pdf = {
    numPages: 120,
    getPage: async (n) => {
      if (n === 60 && broken) throw new Error("bad page");
      return size(n % 2 ? 600 : 400, 800);
    },
  };
  const pages = makePageRecords(pdf, size(600, 800));
  assert.equal(await fillPageSizes(pages), 1);
  assert.equal(pages[59].proxy, null);
  assert.deepEqual([pages[59].w, pages[59].h], [600, 800]);
  assert.deepEqual([pages[119].w, pages[61].w, pages[60].w], [400, 400, 600]);
  await assert.rejects(pageViewports(pages), /bad page/);
  broken = false;
  const vps = await pageViewports(pages);
  assert.deepEqual([vps[59].width, pages[59].w], [400, 400]);
});
