// Page records of a document, made from page 1 alone so that a long document shows at once. Every
// other page starts at page 1's size; its pdf.js page object, viewport and real size come when it
// is needed (`pageProxy`) or from the background fill that follows the first paint. No DOM here.

const FILL_BATCH = 50; // page objects asked of pdf.js at once by the background fill

let onResize = () => {};

/** Tells `fn(pg)` about every page whose real size turned out different from the one it showed. */
function setResizeListener(fn) {
  onResize = fn;
}

/** One record per page of `pdf`, in page order; `first` is pdf.js's page 1. */
function makePageRecords(pdf, first) {
  const vp1 = first.getViewport({ scale: 1 });
  return Array.from({ length: pdf.numPages }, (_, i) => ({
    n: i + 1,
    pdf,
    proxy: i === 0 ? first : null,
    vp1: i === 0 ? vp1 : null,
    w: vp1.width,
    h: vp1.height,
    rendered: false,
    busy: false,
    task: null,
    groups: null,
    fontsDone: false,
  }));
}

/** Records the page object of `pg` and its real size. */
function settle(pg, proxy) {
  if (pg.proxy) return;
  const vp1 = proxy.getViewport({ scale: 1 });
  pg.proxy = proxy;
  pg.vp1 = vp1;
  if (Math.abs(vp1.width - pg.w) > 1e-6 || Math.abs(vp1.height - pg.h) > 1e-6) {
    pg.w = vp1.width;
    pg.h = vp1.height;
    onResize(pg);
  }
}

/**
 * The pdf.js page object of `pg`, asked for once however many callers wait on it; the record has
 * its real viewport and size once this resolves. Rejects as pdf.js does (a page that cannot be
 * read, a document already destroyed); a later call asks again.
 */
function pageProxy(pg) {
  if (pg.proxy) return Promise.resolve(pg.proxy);
  if (!pg.pp) {
    pg.pp = pg.pdf
      .getPage(pg.n)
      .then((proxy) => {
        settle(pg, proxy);
        return pg.proxy;
      })
      .finally(() => {
        pg.pp = null;
      });
  }
  return pg.pp;
}

function isDestroyed(pdf) {
  return Boolean(pdf?.loadingTask?.destroyed);
}

/** Whether the page's document was closed or replaced (a reload): its failures are no news. */
function isGone(pg) {
  return isDestroyed(pg?.pdf);
}

/**
 * Fetches the page objects of `pages` that are still missing, a batch at a time with a pause
 * between batches so that rendering and input go on. Stops when the document is destroyed. A page
 * that cannot be read is left at its estimated size (its render reports the fault). Answers the
 * number of pages that could not be read.
 */
async function fillPageSizes(pages) {
  let failed = 0;
  for (let i = 0; i < pages.length; i += FILL_BATCH) {
    if (isDestroyed(pages[0]?.pdf)) return failed;
    const batch = pages.slice(i, i + FILL_BATCH).filter((pg) => !pg.proxy);
    const got = await Promise.allSettled(batch.map(pageProxy));
    failed += got.filter((r) => r.status === "rejected").length;
    await new Promise((r) => setTimeout(r, 0));
  }
  return failed;
}

/**
 * The viewports at scale 1 of every page, in page order, fetching the ones not known yet: what the
 * writer needs to place annotations on pages that were never shown.
 */
async function pageViewports(pages) {
  await Promise.all(pages.filter((pg) => !pg.vp1).map(pageProxy));
  return pages.map((pg) => pg.vp1);
}

export { FILL_BATCH, fillPageSizes, isGone, makePageRecords, pageProxy, pageViewports, setResizeListener };
