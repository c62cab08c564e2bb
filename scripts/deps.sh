#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. As root it installs what
# is missing; otherwise it prints the exact apt-get line and fails.
set -euo pipefail
# dpkg-dev and lintian make and check the Debian package (make deb); zsh runs the
# completion's test under bashcompinit.
need=(cmake make g++ pkg-config libncurses-dev libgtest-dev libgmock-dev nlohmann-json3-dev
      libcli11-dev libbenchmark-dev libssl-dev tmux clang dpkg-dev lintian zsh)
# The browser build and its tests: Emscripten, the system's Chromium (no test tool downloads
# a browser of its own), socat for the serial stand-in's line, and npm where Node.js came
# without it.
need+=(emscripten chromium socat)
command -v npm >/dev/null 2>&1 || need+=(npm)

missing_of() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}

install_or_tell() {
  [ $# -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    [ -n "${apt_updated:-}" ] || { apt-get update -qq; apt_updated=1; }
    apt-get install -y -qq --no-install-recommends "$@"
  else
    echo "kt4: missing packages. Run as root:" >&2
    echo "  apt-get install $*" >&2
    exit 1
  fi
}

# The fuzzers link clang's runtime, whose package carries the compiler's major version:
# the clang that is installed, or else the one Debian's clang package would bring
# (14 on Debian 12).
clang_runtime() {
  local v=""
  if command -v clang >/dev/null 2>&1; then
    v=$(clang -dumpversion 2>/dev/null | cut -d. -f1)
  else
    v=$(apt-cache depends clang 2>/dev/null | sed -n 's/.*Depends: clang-\([0-9][0-9]*\).*/\1/p' | head -n 1)
  fi
  echo "libclang-rt-${v:-14}-dev"
}

mapfile -t missing < <(missing_of "${need[@]}")
if [ "$(id -u)" -ne 0 ]; then
  # One line naming everything, the runtime included.
  mapfile -t rt < <(missing_of "$(clang_runtime)")
  install_or_tell "${missing[@]}" "${rt[@]}"
  exit 0
fi
install_or_tell "${missing[@]}"
mapfile -t rt < <(missing_of "$(clang_runtime)")
install_or_tell "${rt[@]}"
