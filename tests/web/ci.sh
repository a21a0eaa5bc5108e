#!/usr/bin/env bash
# The web page in a real browser: installs what is missing (Debian's
# emscripten and chromium, playwright-core from the lock file), builds the
# page with tools/web.sh and runs the browser test against the headless run.
#   ZD_WEB_DIR  build folder (default under /tmp)
set -euo pipefail
repo=$(cd "$(dirname "$0")/../.." && pwd)
export ZD_WEB_DIR=${ZD_WEB_DIR:-${TMPDIR:-/tmp}/zd-ci-$(printf %s "$repo" | md5sum | cut -c1-8)/web}

bash "$repo/tools/install_missing.sh" chromium
bash "$repo/tools/web.sh"
python3 "$repo/tools/check_layers.py" "$ZD_WEB_DIR" "$repo"  # the browser host's layers, as emscripten compiled them
if [[ ! -f $repo/tests/web/node_modules/playwright-core/package.json ]]; then
  (cd "$repo/tests/web" && npm ci --no-audit --no-fund)
fi
node --test "$repo/tests/web/web_test.mjs" "$repo/tests/web/pack_test.mjs"
