// How the workspace looks: screenshots of the empty workspace and of a document in both themes
// (kept with the test results), and the layout facts that a glance at them checks.
import { test, expect } from "./support/host.mjs";
import { tempDir, textPdf, writePdf } from "./support/pdfs.mjs";
import { expectActive } from "./support/viewer.mjs";

async function shoot(page, testInfo, name) {
  const file = testInfo.outputPath(`${name}.png`);
  await page.screenshot({ path: file });
  await testInfo.attach(name, { path: file, contentType: "image/png" });
}

/** The bars fit on one line each at this width, and nothing sticks out of the window. */
async function expectTidyBars(page) {
  const facts = await page.evaluate(() => {
    const h = (id) => document.getElementById(id).getBoundingClientRect().height;
    return { top: h("topbar"), tools: h("tools"), overflow: document.documentElement.scrollWidth - window.innerWidth };
  });
  expect(facts.top).toBeLessThan(52);
  expect(facts.tools).toBeLessThan(48);
  expect(facts.overflow).toBe(0);
}

for (const theme of ["light", "dark"]) {
  test(`the workspace in the ${theme} theme`, async ({ app }, testInfo) => {
    const page = app.page;
    await page.emulateMedia({ colorScheme: theme });
    await expect(page.locator("#empty")).toBeVisible();
    await expectTidyBars(page);
    await shoot(page, testInfo, `empty-${theme}`);

    const dir = tempDir();
    await app.open([
      await writePdf(dir, "Rapport annuel 2024.pdf", await textPdf({ pages: 4, title: "Rapport annuel" })),
      await writePdf(dir, "Facture.pdf", await textPdf({ pages: 2, title: "Facture" })),
    ]);
    await expectActive(page, "Facture");
    await expect(page.locator("#thumbs canvas")).toHaveCount(2);
    await expectTidyBars(page);
    // The page is drawn on white whatever the theme, and fits the document area's width.
    const page1 = page.locator("#pages .page").first();
    await expect(page1).toHaveCSS("background-color", "rgb(255, 255, 255)");
    const [pageBox, areaBox] = [await page1.boundingBox(), await page.locator("#viewer").boundingBox()];
    expect(pageBox.width).toBeLessThan(areaBox.width);
    await shoot(page, testInfo, `document-${theme}`);
  });
}
