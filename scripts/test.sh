#!/usr/bin/env bash
# Builds everything and runs every test: host (CTest), page logic (node --test), end to end (Playwright
# in Debian's Chromium). Runs all three even when one fails; the exit status says whether all passed.
set -uo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh || exit 1
export PLAYWRIGHT_SKIP_BROWSER_DOWNLOAD=1

failed=()
echo "== host tests (ctest)"
(cd build && ctest -j"$(( $(nproc) * 2 ))" --output-on-failure) || failed+=(host)
echo "== page logic tests (node --test)"
node --test tests/node/ || failed+=(node)
echo "== end-to-end tests (playwright)"
npx playwright test -c tests/e2e/playwright.config.mjs || failed+=(e2e)

if ((${#failed[@]})); then
  echo "FAILED: ${failed[*]}"
  exit 1
fi
echo "All tests passed."
