#!/usr/bin/env bash
# The desktop entry, the AppStream metainfo and the man pages pass the checkers
# that distributions run on them: any complaint from desktop-file-validate, a
# warning or error from appstreamcli, or a groff warning fails the test.
set -euo pipefail
pkg=$1/packaging

need() {
  command -v "$1" >/dev/null || { echo "$1 not found: apt-get install $2" >&2; exit 1; }
}
need desktop-file-validate desktop-file-utils
need appstreamcli appstream
need groff groff-base

desktop=$pkg/org.kovproject.kov.desktop
complaints=$(desktop-file-validate "$desktop" 2>&1) || true
if [ -n "$complaints" ]; then
  echo "desktop-file-validate: $complaints" >&2
  exit 1
fi
echo "ok: $desktop"

appstreamcli validate --no-net "$pkg/org.kovproject.kov.metainfo.xml"

for page in "$pkg"/man/*.1; do
  # A page that only points at another one (.so) is checked with that one.
  if [ "$(grep -vc '^\.so ' "$page")" -eq 0 ]; then continue; fi
  warnings=$(groff -man -k -ww -z -Tutf8 "$page" 2>&1)
  if [ -n "$warnings" ]; then
    echo "$page: $warnings" >&2
    exit 1
  fi
  echo "ok: $page"
done
