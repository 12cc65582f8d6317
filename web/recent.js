// The recent list: the host's in the desktop application, else one kept by the page in IndexedDB.
import { hostRecent, isDesktop } from "./hostapi.js";

const RECENT_MAX = 10;
const DB_NAME = "ondrafel-recent";

/** The list with `entry` first: earlier entries of the same name go, at most `RECENT_MAX` kept. */
function mergeRecent(list, entry) {
  return [entry, ...list.filter((e) => e.name !== entry.name)].slice(0, RECENT_MAX);
}

/** The host's answer as the page uses it: `{name, token, copy}`. */
function fromHost(list) {
  if (!Array.isArray(list)) return [];
  return list
    .filter((e) => e && typeof e.name === "string")
    .map((e) => ({ name: e.name, token: typeof e.token === "string" ? e.token : null, copy: e.copy === true }));
}

function openDb() {
  return new Promise((resolve, reject) => {
    const req = indexedDB.open(DB_NAME, 1);
    req.onupgradeneeded = () => req.result.createObjectStore("meta");
    req.onsuccess = () => resolve(req.result);
    req.onerror = () => reject(req.error);
  });
}

async function dbList() {
  const db = await openDb();
  try {
    return await new Promise((resolve, reject) => {
      const req = db.transaction("meta").objectStore("meta").get("list");
      req.onsuccess = () => resolve(Array.isArray(req.result) ? req.result : []);
      req.onerror = () => reject(req.error);
    });
  } finally {
    db.close();
  }
}

async function dbStore(list) {
  const db = await openDb();
  try {
    await new Promise((resolve, reject) => {
      const tx = db.transaction("meta", "readwrite");
      tx.objectStore("meta").put(list, "list");
      tx.oncomplete = resolve;
      tx.onerror = () => reject(tx.error);
    });
  } finally {
    db.close();
  }
}

/** The recent list, most recent first; a failure gives an empty list. */
async function getRecent() {
  try {
    return isDesktop() ? fromHost(await hostRecent()) : await dbList();
  } catch (e) {
    console.warn(e);
    return [];
  }
}

/** Adds an entry `{name, handle}`; only without a host, which records every opening itself. */
async function pushRecent(entry) {
  if (isDesktop() || !entry?.name) return;
  try {
    await dbStore(mergeRecent(await dbList(), { name: entry.name, handle: entry.handle || null }));
  } catch (e) {
    console.warn(e);
  }
}

export { RECENT_MAX, mergeRecent, fromHost, getRecent, pushRecent };
