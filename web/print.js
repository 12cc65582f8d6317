// Printing. Not built yet.

async function printPdf() {}

export { printPdf };
