#!/usr/bin/env bash
# cmake --install puts the programs under their installed names, their manual pages and the
# README in place, and the installed programs run. Usage: install_test.sh BUILD_DIR
set -euo pipefail
build=$1
root=$(mktemp -d)
trap 'rm -rf "$root"' EXIT
cmake --install "$build" --prefix "$root/usr" >/dev/null

want="usr/bin/ansishot
usr/bin/zulk-appgen
usr/bin/zulk-viewer
usr/share/doc/zulk/README.md
usr/share/doc/zulk/changelog.gz
usr/share/doc/zulk/copyright
usr/share/doc/zulk/docs/closing.png
usr/share/doc/zulk/docs/sample.png
usr/share/doc/zulk/docs/title.png
usr/share/man/man1/ansishot.1.gz
usr/share/man/man1/zulk-appgen.1.gz
usr/share/man/man1/zulk-viewer.1.gz"
got=$(cd "$root" && find . -type f | sed 's|^\./||' | LC_ALL=C sort)
if [ "$got" != "$want" ]; then
  printf 'installed files differ:\n%s\n' "$(diff <(echo "$want") <(echo "$got") || true)"
  exit 1
fi
for p in zulk-viewer zulk-appgen; do
  out=$("$root/usr/bin/$p" --version)
  [[ $out == "$p (ZULK release tools) "* ]] || { echo "$p --version: $out"; exit 1; }
done
"$root/usr/bin/ansishot" --help | grep -q '^usage: ansishot'
# Each manual page formats without a warning.
if command -v man >/dev/null; then
  for page in "$root"/usr/share/man/man1/*.1.gz; do
    warnings=$(MANWIDTH=80 man --warnings -l "$page" 2>&1 >/dev/null || true)
    [ -z "$warnings" ] || { echo "$page: $warnings"; exit 1; }
  done
fi
# Every picture the installed README shows is installed beside it.
doc=$root/usr/share/doc/zulk
for picture in $(grep -o '](docs/[^)]*\.png)' "$doc/README.md" | sed 's/^](//; s/)$//'); do
  [ -f "$doc/$picture" ] || { echo "the README shows $picture, which is not installed"; exit 1; }
done
echo "install: all in place"
