#!/usr/bin/env bash
# Installs the Debian packages of the groups named (all groups when none is), so that each
# make target asks only for what it needs. As root it installs what is missing; otherwise
# it prints the exact apt-get line naming everything missing and fails.
#   build  configure and build the programs, the tests and the benchmarks (make build, run)
#   test   what the tests run besides the build (tmux panes; zsh for the completion's test)
#   deb    make and check the Debian package (make deb)
#   fuzz   the libFuzzer targets (clang and its runtime)
#   web    the browser build and its tests
set -euo pipefail
groups=("$@")
[ ${#groups[@]} -gt 0 ] || groups=(build test deb fuzz web)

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

need=()
runtime=0
for g in "${groups[@]}"; do
  case $g in
    # libacl1-dev keeps a file's ACL in the safe write.
    build) need+=(cmake make g++ pkg-config libncurses-dev libgtest-dev libgmock-dev
                  nlohmann-json3-dev libcli11-dev libbenchmark-dev libssl-dev libacl1-dev) ;;
    test)  need+=(tmux zsh) ;;
    # dpkg-dev makes the package; lintian checks it.
    deb)   need+=(dpkg-dev lintian) ;;
    fuzz)  need+=(clang); runtime=1 ;;
    # Emscripten, the system's Chromium (no test tool downloads a browser of its own),
    # socat for the serial stand-in's line, and npm where Node.js came without it.
    web)   need+=(emscripten chromium socat)
           command -v npm >/dev/null 2>&1 || need+=(npm) ;;
    *)     echo "deps.sh: unknown group '$g' (build, test, deb, fuzz, web)" >&2; exit 2 ;;
  esac
done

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

mapfile -t missing < <(missing_of "${need[@]}" | awk '!seen[$0]++')
if [ "$(id -u)" -ne 0 ]; then
  # One line naming everything, the runtime included.
  rt=()
  [ $runtime -eq 0 ] || mapfile -t rt < <(missing_of "$(clang_runtime)")
  install_or_tell "${missing[@]}" "${rt[@]}"
  exit 0
fi
install_or_tell "${missing[@]}"
# The runtime's version is known once clang is installed.
if [ $runtime -eq 1 ]; then
  mapfile -t rt < <(missing_of "$(clang_runtime)")
  install_or_tell "${rt[@]}"
fi
