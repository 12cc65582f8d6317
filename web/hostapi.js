// The only caller of the desktop host's HTTP API. Reading calls are plain GETs; every other call
// carries the header the host's guard asks for. A reply outside 2xx becomes one error shape: an
// Error named "HostError" with the status and the host's short text.

const HOST_HEADERS = { "X-Ondrafel": "1" };

/** True when the page runs inside the desktop application (its document sets the marker). */
function isDesktop() {
  return typeof window !== "undefined" && window.__DESKTOP__ === true;
}

function hostError(status, text) {
  const e = new Error(text || "HTTP " + status);
  e.name = "HostError";
  e.status = status;
  e.text = text || "";
  return e;
}

async function checked(res) {
  if (res.ok) return res;
  let text = "";
  try {
    text = (await res.text()).slice(0, 300);
  } catch {
    // the status says enough
  }
  throw hostError(res.status, text);
}

async function getJson(path) {
  const res = await checked(await fetch(path, { cache: "no-store" }));
  return res.json();
}

function post(path, body) {
  return fetch(path, { method: "POST", headers: HOST_HEADERS, body }).then(checked);
}

/** Tells the host this window is alive; answers the files handed over meanwhile, `[{token, name}]`. */
async function hostHeartbeat(clientId) {
  const r = await getJson("api/hb?id=" + encodeURIComponent(clientId));
  return Array.isArray(r?.files) ? r.files : [];
}

/** The bytes behind a token, whatever the status: an unknown token gives a body that is not a PDF. */
async function hostFile(token) {
  const res = await fetch("api/file/" + encodeURIComponent(token), { cache: "no-store" });
  return new Uint8Array(await res.arrayBuffer());
}

/** The system's Open dialog: `{cancelled: true}` or `{name, token}`. */
function hostPickOpen() {
  return getJson("api/pickopen");
}

/** The host's recent list, `[{name, token?, copy?}]`. */
function hostRecent() {
  return getJson("api/recent");
}

/** Gives the host a copy of a file opened without a path (a drop, the page's file input). */
function hostStash(name, bytes) {
  return post("api/stash?name=" + encodeURIComponent(name), bytes);
}

/** Writes `bytes` over the file the host opened under `token`; rejects with a HostError when it could not. */
async function hostSavePath(token, bytes) {
  await post("api/savepath?token=" + encodeURIComponent(token), bytes);
}

/** Puts the title on the window; answers and failures are ignored. */
function hostTitle(text) {
  post("api/title", text).catch(() => {});
}

/** Mirrors the theme on the window's title bar; answers and failures are ignored. */
function hostTheme(mode, bg, fg) {
  const q = new URLSearchParams({ mode, bg, fg });
  post("api/theme?" + q, "").catch(() => {});
}

/** The names of the user's kept font files, `["Name.ttf", …]`. */
async function hostFontList() {
  const r = await getJson("api/fonts");
  return Array.isArray(r) ? r.filter((n) => typeof n === "string") : [];
}

function fontPath(name) {
  return "api/fonts/" + encodeURIComponent(name);
}

/** The bytes of a kept font file. */
async function hostFontGet(name) {
  const res = await checked(await fetch(fontPath(name), { cache: "no-store" }));
  return new Uint8Array(await res.arrayBuffer());
}

/** Keeps a font file for the next runs; rejects with a HostError when the host refused it. */
async function hostFontPut(name, bytes) {
  await checked(await fetch(fontPath(name), { method: "PUT", headers: HOST_HEADERS, body: bytes }));
}

/** Forgets a kept font file; failures are the caller's to ignore. */
async function hostFontDelete(name) {
  await checked(await fetch(fontPath(name), { method: "DELETE", headers: HOST_HEADERS }));
}

/** Where kept fonts go: `{dirs: [{dir, writable}], writable}`. */
function hostFontDirs() {
  return getJson("api/fontsdir");
}

export {
  isDesktop,
  hostFontDelete,
  hostFontDirs,
  hostFontGet,
  hostFontList,
  hostFontPut,
  hostHeartbeat,
  hostFile,
  hostPickOpen,
  hostRecent,
  hostSavePath,
  hostStash,
  hostTitle,
  hostTheme,
};
