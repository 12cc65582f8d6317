// Pop-up menus and popovers anchored to a button: placement, and closing on any press outside or
// Escape. Opening one closes the others.

const pops = new Map(); // menu element → { button, onClose }

/** The left edge that places a box of width `w` at `left` (or ending at `right`), 8 px inside a window `winW`. */
function placeX({ left, right, w, winW, alignRight }) {
  const x = alignRight ? right - w : left;
  return Math.max(8, Math.min(x, winW - w - 8));
}

function registerPop(menu, button, onClose) {
  pops.set(menu, { button, onClose });
}

function isOpen(menu) {
  return !menu.hidden;
}

function closePop(menu) {
  const p = pops.get(menu);
  if (!p || menu.hidden) return;
  menu.hidden = true;
  p.button?.classList.remove("on");
  p.onClose?.();
}

function closeAllPops(except) {
  for (const m of pops.keys()) if (m !== except) closePop(m);
}

/** Shows `menu` 4 px below its button, by its left edge (or right edge with `alignRight`). */
function openPop(menu, alignRight = false) {
  const p = pops.get(menu);
  closeAllPops(menu);
  menu.hidden = false;
  const r = p.button.getBoundingClientRect();
  const w = menu.offsetWidth;
  menu.style.left = placeX({ left: r.left, right: r.right, w, winW: window.innerWidth, alignRight }) + "px";
  menu.style.top = r.bottom + 4 + "px";
  p.button.classList.add("on");
}

function initMenus() {
  document.addEventListener(
    "pointerdown",
    (e) => {
      for (const [m, p] of pops) {
        if (m.hidden || m.contains(e.target) || p.button?.contains(e.target)) continue;
        closePop(m);
      }
    },
    true,
  );
  document.addEventListener("keydown", (e) => {
    if (e.key === "Escape" && [...pops.keys()].some(isOpen)) closeAllPops();
  });
}

export { placeX, registerPop, openPop, closePop, closeAllPops, isOpen, initMenus };
