// Extraction of a document's images into a zip archive. Not built yet.

async function extractImages() {}

export { extractImages };
