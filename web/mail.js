// E-mail of the active document. Not built yet.

async function emailPdf() {}

export { emailPdf };
