#!/usr/bin/env bash
# The desktop entry, the AppStream metainfo and the man pages pass the checkers
# that distributions run on them: any complaint from desktop-file-validate, a
# warning or error from appstreamcli, or a groff warning fails the test.
set -euo pipefail
# The Japanese character classes below need a UTF-8 locale, which a minimal
# system or an emptied environment may not set.
export LC_ALL=C.UTF-8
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

need xmllint libxml2-utils
xmllint --noout "$pkg/org.kovproject.kov.mime.xml"
echo "ok: $pkg/org.kovproject.kov.mime.xml"

# Desktops show the untranslated texts to everyone without a translation, so
# those are English, and the Japanese ones carry [ja] / xml:lang="ja".
japanese='[\x{3000}-\x{30FF}\x{4E00}-\x{9FFF}\x{FF00}-\x{FFEF}]'
if grep -P "^(Name|GenericName|Comment|Keywords)=.*$japanese" "$desktop"; then
  echo "$desktop: an untranslated text is not English" >&2
  exit 1
fi
for key in GenericName Comment Keywords; do
  grep -qP "^$key\[ja\]=.*$japanese" "$desktop" || { echo "$desktop: no $key[ja]" >&2; exit 1; }
done
metainfo=$pkg/org.kovproject.kov.metainfo.xml
# perl is part of every Debian system: drop the elements marked Japanese, and
# what is left must hold no Japanese at all.
perl -CSD -0777 -ne '
  /<summary xml:lang="ja">/ or die "no Japanese summary\n";
  s{<(\w+) xml:lang="ja">.*?</\1>}{}gs;
  /([\x{3000}-\x{30FF}\x{4E00}-\x{9FFF}\x{FF00}-\x{FFEF}]+)/ and die "untranslated text not English: $1\n";
' "$metainfo" || { echo "$metainfo: see above" >&2; exit 1; }
echo "ok: untranslated texts English, Japanese under ja"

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
