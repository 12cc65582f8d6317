// Pictures on pages and favourite images.
// Not built yet: the image menu does not open and dropped pictures are ignored.

/** Opens the image menu for the current page. */
function openImgMenu() {}

/** Places a picture file on page `pg` at point `pt` (page units), or on the current page. */
async function addImageFile(_file, _pg, _pt) {}

export { openImgMenu, addImageFile };
