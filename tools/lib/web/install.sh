#!/usr/bin/env bash
# Installs the page tools' Node packages (puppeteer-core, and pngjs, which
# reads the screenshots; pinned in package-lock.json) once; afterwards
# nothing is fetched, so runs work offline.
set -euo pipefail
dir=$(cd "$(dirname "$0")" && pwd)
stamp="$dir/node_modules/.package-lock.json"
if [[ -f "$stamp" && "$stamp" -nt "$dir/package-lock.json" ]]; then
  exit 0
fi
(cd "$dir" && npm ci --prefer-offline --no-audit --no-fund --loglevel=error)
