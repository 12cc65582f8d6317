// Debian's Chromium as the tests and benchmarks drive it: headless, no sandbox (containers run as
// root), and nothing that reaches the network.
export const CHROMIUM_PATH = process.env.ONDRAFEL_CHROMIUM || "/usr/bin/chromium";

export const CHROMIUM_ARGS = [
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
];
