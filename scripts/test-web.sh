#!/usr/bin/env bash
# The page's tests (tests/web/, node's test runner): in headless Chromium, beside the
# terminal build of $1 in tmux, on the browser build of $2. As root they run a second time
# as an unprivileged user, as the page's users run the browser.
set -euo pipefail
build=$(realpath "$1")
web=$(realpath "$2")
chromium=${CHROMIUM:-$(command -v chromium || echo /usr/bin/chromium)}
run() {
  env KT4_BUILD="$build" KT4_WEB_BUILD="$web" CHROMIUM="$chromium" "$@" \
    node --test --test-concurrency=2 tests/web/
}
run
if [ "$(id -u)" -eq 0 ]; then
  home=$(mktemp -d)
  trap 'rm -rf "$home"' EXIT
  chown 65534:65534 "$home"
  echo "== the page's tests again as uid 65534"
  run HOME="$home" TMPDIR="$home" setpriv --reuid=65534 --regid=65534 --clear-groups --
fi
