#!/usr/bin/env bash
# Builds the Debian package of KOV, build/package/kov_<version>_<arch>.deb, in
# Release with Debian's hardening flags, and checks it with lintian (an error
# fails the command). Install it with: sudo apt install ./build/package/kov_*.deb
set -euo pipefail
src=$(cd "$(dirname "$0")/.." && pwd)
bash "$src/scripts/deps.sh" dpkg-dev
build="$src/build/package"
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
cmake -S "$src" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DKOV_BUILD_TESTS=OFF \
  -DCMAKE_C_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CFLAGS)" \
  -DCMAKE_CXX_FLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)" \
  -DCMAKE_EXE_LINKER_FLAGS="$(dpkg-buildflags --get LDFLAGS)" >/dev/null
cmake --build "$build" -j"$(nproc)"
rm -f "$build"/kov_*.deb
cpack --config "$build/CPackConfig.cmake" -G DEB -B "$build"
deb=$(echo "$build"/kov_*.deb)
lintian --fail-on error "$deb"
echo "Built $deb"
