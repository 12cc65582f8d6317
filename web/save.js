// Saving, save as and downloads.
// Not built yet: the commands do nothing.

async function savePdf() {}

async function saveAs() {}

/** The downloader: `save({filename, data})`. */
const DL = {
  async save(_file) {},
};

export { savePdf, saveAs, DL };
