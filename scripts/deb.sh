#!/usr/bin/env bash
# Builds the Debian package kt4_<version>_<arch>.deb in BUILD (default build-deb): a build
# of its own with Debian's build flags (dpkg-buildflags, every hardening feature on), as
# Debian's own tools would build it, then CPack's DEB generator.
set -euo pipefail
build=${1:-build-deb}
jobs=${JOBS:-$(nproc)}
cd "$(dirname "$0")/.."

export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cxxflags="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
ldflags=$(dpkg-buildflags --get LDFLAGS)
# Build type None: the flags are Debian's alone, as debhelper configures a CMake project.
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=None -DCMAKE_INSTALL_PREFIX=/usr \
  -DKT4_TESTS=OFF -DKT4_BENCH=OFF -DKT4_FUZZ=OFF -DKT4_SANITIZE=OFF \
  -DCMAKE_CXX_FLAGS="$cxxflags" -DCMAKE_EXE_LINKER_FLAGS="$ldflags" >/dev/null
cmake --build "$build" -j"$jobs"
rm -f "$build"/kt4_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
ls "$build"/kt4_*.deb
