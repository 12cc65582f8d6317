// The annotation layer: drawing, selecting, moving the user's annotations.
// Not built yet: these stand-ins let the viewer run with an empty layer.

/** Redraws every annotation of the active document. */
function renderAllAnnots() {}

/** Attaches the annotation and text-layer handlers to a new page element. */
function bindLayers(_pg) {}

/** The selected annotation, or null. */
function curAnn() {
  return null;
}

export { renderAllAnnots, bindLayers, curAnn };
