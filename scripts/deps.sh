#!/usr/bin/env bash
# Installs the Debian packages that KOV needs to build, run and test, when missing.
set -euo pipefail
packages=(build-essential cmake ninja-build pkg-config qt6-base-dev libgl-dev
  libfluidsynth-dev libglib2.0-dev libasound2-dev libpulse-dev libsndfile1-dev libebur128-dev libgtest-dev libgmock-dev
  libbenchmark-dev timgm6mb-soundfont fonts-ipafont-gothic desktop-file-utils appstream
  groff-base lintian shared-mime-info libxml2-utils qt6-tools-dev qt6-tools-dev-tools qt6-l10n-tools qt6-translations-l10n
  libpugixml-dev libzip-dev "$@")
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
echo "Installing: ${missing[*]}"
$sudo apt-get update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
