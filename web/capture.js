// Zone capture and photos to PDF.
// Not built yet: chosen photos are ignored.

async function openPhotos(_files) {}

export { openPhotos };
