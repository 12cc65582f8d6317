// Hyperlinks and sticky notes as annotations, and lifting the ones already in a file.
// Not built yet: nothing is lifted, so files keep their own links and notes.

/** An error that says the file's links and notes cannot be taken out (`message` "encrypted" or another). */
function liftFailure(message) {
  const e = new Error(message);
  e.liftFailure = true;
  return e;
}

function isLiftFailure(e) {
  return Boolean(e && e.liftFailure);
}

/** Takes the document's own links and notes out: `{bytes, annots}`, or null when there is nothing. */
async function liftAnnots(_pdf, _bytes) {
  return null;
}

export { liftAnnots, liftFailure, isLiftFailure };
