#!/usr/bin/env bash
# Builds the app and runs it: ./scripts/run.sh [file.pdf ...] [--nobrowser] [--port=N]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
"$here/scripts/build.sh" >&2
exec "$here/build/ondrafel" "$@"
