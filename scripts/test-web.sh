#!/usr/bin/env bash
# The page's tests (tests/web/, node's test runner): in headless Chromium, beside the
# terminal build of $1 in tmux, on the browser build's site, the folder $2. As root they
# run a second time as an unprivileged user, as the page's users run the browser, on a
# copy of what they need in a folder of that user's (the tree itself may be in a folder it
# cannot read).
set -euo pipefail
build=$(realpath "$1")
site=$(realpath "$2")
tree=$(realpath "$(dirname "$0")/..")
chromium=${CHROMIUM:-$(command -v chromium || echo /usr/bin/chromium)}
run() {
  local from=$1 programs=$2 site=$3
  shift 3
  (cd "$from" && env KT4_BUILD="$programs" KT4_WEB_SITE="$site" CHROMIUM="$chromium" "$@" \
    node --test --test-concurrency=2 tests/web/)
}
run "$tree" "$build" "$site"
if [ "$(id -u)" -eq 0 ]; then
  home=$(mktemp -d)
  trap 'rm -rf "$home"' EXIT
  mkdir -p "$home/tree/tests" "$home/tree/web" "$home/build/bin"
  cp -r "$tree/tests/web" "$home/tree/tests/"
  cp -r "$tree/web/serve.mjs" "$tree/web/package.json" "$tree/web/node_modules" "$home/tree/web/"
  cp "$build/bin/kt4" "$build/bin/kt4-tool" "$build/bin/KT4.HLP" "$home/build/bin/"
  cp -r "$site" "$home/site"
  chown -R 65534:65534 "$home"
  echo "== the page's tests again as uid 65534"
  run "$home/tree" "$home/build" "$home/site" HOME="$home" TMPDIR="$home" \
    setpriv --reuid=65534 --regid=65534 --clear-groups --
fi
