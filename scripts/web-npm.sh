#!/usr/bin/env bash
# Installs the npm packages of the folder $1 from its lock file (npm ci), unless what is
# installed came from the same lock file already.
set -euo pipefail
dir=$1
stamp="$dir/node_modules/.kt4-lock-sha256"
want=$(sha256sum "$dir/package-lock.json" | cut -d' ' -f1)
if [ -f "$stamp" ] && [ "$(cat "$stamp")" = "$want" ]; then exit 0; fi
(cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
echo "$want" > "$stamp"
