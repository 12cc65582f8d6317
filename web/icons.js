// Line-drawing icons on a 24-unit grid (round caps and joins, no fill), and the brand logo.

const ICONS = {
  doc: '<path d="M6 3h8l4 4v14H6z"/><path d="M14 3v4h4M9 12h6M9 16h6"/>',
  open: '<path d="M3 19V6a1 1 0 0 1 1-1h5l2 2h8a1 1 0 0 1 1 1v2"/><path d="M3 19l2.6-8h16.4l-2.6 8z"/>',
  save: '<path d="M12 4v11M7 10l5 5 5-5M5 20h14"/>',
  saveas: '<path d="M11 4v10M6.5 9.5l4.5 4.5 4.5-4.5M4 19h10M19 14v7M15.5 17.5h7"/>',
  undo: '<path d="M9 14L4 9l5-5"/><path d="M4 9h10.5a5.5 5.5 0 0 1 0 11H11"/>',
  redo: '<path d="M15 14l5-5-5-5"/><path d="M20 9H9.5a5.5 5.5 0 0 0 0 11H13"/>',
  sidebar: '<rect x="3" y="4" width="18" height="16" rx="2"/><path d="M9 4v16"/>',
  up: '<path d="M6 15l6-6 6 6"/>',
  down: '<path d="M6 9l6 6 6-6"/>',
  chev: '<path d="M8 10l4 4 4-4"/>',
  minus: '<path d="M5 12h14"/>',
  plus: '<path d="M12 5v14M5 12h14"/>',
  search: '<circle cx="10.5" cy="10.5" r="6.5"/><path d="M20 20l-4.8-4.8"/>',
  rotl: '<path d="M4 4v5h5"/><path d="M4.6 9A8 8 0 1 1 4 13"/>',
  rotr: '<path d="M20 4v5h-5"/><path d="M19.4 9A8 8 0 1 0 20 13"/>',
  mvup: '<path d="M6 3h8l4 4v14H6z"/><path d="M12 18v-8M9 13l3-3 3 3"/>',
  mvdn: '<path d="M6 3h8l4 4v14H6z"/><path d="M12 9v8M9 14l3 3 3-3"/>',
  blank: '<path d="M6 3h8l4 4v14H6z"/><path d="M14 3v4h4M12 10.5v7M8.5 14h7"/>',
  trash: '<path d="M4 7h16M9 7V4h6v3M6 7l1 13h10l1-13M10 11v6M14 11v6"/>',
  cursor: '<path d="M6 3l12 7.5-5.3 1.4 3.3 6.6-2.5 1.3-3.3-6.6L6 17z"/>',
  hand:
    '<path d="M8 12.5V5.5a1.5 1.5 0 0 1 3 0V11M11 10.5V4a1.5 1.5 0 0 1 3 0v6.5M14 10.5V5.5a1.5 1.5 0 0 1 3 0V11"/>' +
    '<path d="M17 9a1.5 1.5 0 0 1 3 0v5a7 7 0 0 1-7 7h-1a6.5 6.5 0 0 1-5.2-2.6L3.6 15.6a1.6 1.6 0 0 1 2.4-2.1L8 15.5"/>',
  edit: '<path d="M4 20h4L19 9l-4-4L4 16z"/><path d="M13.5 6.5l4 4"/>',
  type: '<path d="M5 7V4h14v3M12 4v16M9 20h6"/>',
  image: '<rect x="3" y="5" width="18" height="14" rx="2"/><circle cx="8.5" cy="10" r="1.5"/><path d="M21 16l-5-5-9 8"/>',
  hl: '<path d="M13 5l6 6-6.5 6.5H7v-5.5z"/><path d="M7 17.5L4.5 20M3 21h18"/>',
  rect: '<rect x="4" y="6" width="16" height="12" rx="1"/>',
  pen: '<path d="M3 17c2.5-5 4.5-8 6.5-6.5S9 16 11.5 16.5 15.5 9 18 8.5s2.5 3 3 4"/>',
  x: '<path d="M6 6l12 12M18 6L6 18"/>',
  font: '<path d="M2.5 19l5-14 5 14M4.4 14h6.2M13.5 19l4-10 4 10M14.8 15.5h5.4"/>',
  gear:
    '<circle cx="12" cy="12" r="3"/>' +
    '<path d="M19.4 13.5a7.5 7.5 0 0 0 0-3l2-1.6-2-3.4-2.4.9a7.6 7.6 0 0 0-2.6-1.5L14 2.4h-4l-.4 2.5A7.6 7.6 0 0 0 7 6.4l-2.4-.9-2 3.4 2 1.6a7.5 7.5 0 0 0 0 3l-2 1.6 2 3.4 2.4-.9a7.6 7.6 0 0 0 2.6 1.5l.4 2.5h4l.4-2.5a7.6 7.6 0 0 0 2.6-1.5l2.4.9 2-3.4z"/>',
  print: '<path d="M7 9V3h10v6M7 17H4V9h16v8h-3"/><path d="M7 14h10v7H7z"/>',
  special: '<path d="M11 3l1.8 5.2L18 10l-5.2 1.8L11 17l-1.8-5.2L4 10l5.2-1.8z"/><path d="M18.5 14v6M15.5 17h6"/>',
  dup:
    '<rect x="8" y="8" width="12" height="13" rx="1.5"/><path d="M16 8V4.5A1.5 1.5 0 0 0 14.5 3h-9A1.5 1.5 0 0 0 4 4.5v11A1.5 1.5 0 0 0 5.5 17H8"/>',
  shot: '<path d="M4 8h3l2-3h6l2 3h3v11H4z"/><circle cx="12" cy="13" r="3.5"/>',
  link:
    '<path d="M10 14a4 4 0 0 0 5.7 0l3-3a4 4 0 0 0-5.7-5.7l-1 1"/><path d="M14 10a4 4 0 0 0-5.7 0l-3 3a4 4 0 0 0 5.7 5.7l1-1"/>',
  note: '<path d="M4 5h16v11h-9l-5 4v-4H4z"/><path d="M8 9h8M8 12h5"/>',
  merge: '<path d="M4 4h6v5H4zM14 4h6v5h-6z"/><path d="M7 9v2.5h10V9M12 11.5V20M8.5 16.5L12 20l3.5-3.5"/>',
  sign: '<path d="M3 20h18"/><path d="M4 15c2-4.5 4-9 5.5-8.5S8.5 15 10.5 15s2.5-4 4-4 1 3 2.5 3 2.5-1.5 3-2.5"/>',
  stamp: '<path d="M9.5 3h5l-1 7h4.5a2 2 0 0 1 2 2v3H4v-3a2 2 0 0 1 2-2h4.5z"/><path d="M5 19h14"/>',
  paste: '<path d="M9 3h6v3H9z"/><path d="M15 4.5h3V21H6V4.5h3"/><path d="M12 10v7M8.5 13.5h7"/>',
};

function iconSvg(key) {
  const body = ICONS[key];
  if (!body) return "";
  return (
    '<svg class="ic" viewBox="0 0 24 24" aria-hidden="true" fill="none" stroke="currentColor" ' +
    'stroke-width="1.8" stroke-linecap="round" stroke-linejoin="round">' + body + "</svg>"
  );
}

/** The brand mark: a page with a folded corner and a pen line, on the accent colour. */
const LOGO_SVG =
  '<svg class="logo" viewBox="0 0 22 22" aria-hidden="true"><rect width="22" height="22" rx="5" fill="var(--accent)"/>' +
  '<path d="M7 5h5.5L16 8.5V17H7z" fill="none" stroke="var(--accent-fg)" stroke-width="1.5" stroke-linejoin="round"/>' +
  '<path d="M9 13.5l2.2-.6 3-3-1.6-1.6-3 3z" fill="var(--accent-fg)"/></svg>';

/**
 * Puts the icon of an element's `data-i` key in front of its own content; a second key (the menu
 * chevrons) goes after it. The icons are our own constant markup, never text from elsewhere.
 */
function fillIcons(root = document) {
  for (const e of root.querySelectorAll("[data-i]")) {
    if (e.dataset.iconed) continue;
    const [first, ...rest] = e.dataset.i.split(/\s+/).filter(Boolean);
    e.insertAdjacentHTML("afterbegin", iconSvg(first));
    for (const k of rest) e.insertAdjacentHTML("beforeend", iconSvg(k).replace('class="ic"', 'class="ic ic-after"'));
    e.dataset.iconed = "1";
  }
}

export { ICONS, LOGO_SVG, iconSvg, fillIcons };
