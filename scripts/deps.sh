#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need. As root it installs what
# is missing; otherwise it prints the exact apt-get line and fails.
set -euo pipefail
need=(cmake make g++ pkg-config libncurses-dev libgtest-dev libgmock-dev nlohmann-json3-dev
      libcli11-dev libbenchmark-dev tmux clang libclang-rt-14-dev)
missing=()
for p in "${need[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
if [ "$(id -u)" -eq 0 ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq --no-install-recommends "${missing[@]}"
else
  echo "kt4: missing packages. Run as root:" >&2
  echo "  apt-get install ${missing[*]}" >&2
  exit 1
fi
