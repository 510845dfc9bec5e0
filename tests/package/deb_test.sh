#!/usr/bin/env bash
# cpack -G DEB makes a Debian package that holds the programs (stripped), their compressed
# manual pages, the README with its pictures, the changelog and a machine-readable copyright
# file; declares the libraries they link; passes lintian without an error (its warnings are
# printed); and whose programs run once unpacked. Skipped (status 77) where the Debian tools
# are missing. Usage: deb_test.sh BUILD_DIR
set -euo pipefail
build=$(cd "$1" && pwd)
for tool in dpkg-deb dpkg-shlibdeps cpack; do
  command -v "$tool" >/dev/null || { echo "skipped: no $tool"; exit 77; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
(cd "$work" && cpack -G DEB --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log") ||
  { cat "$work/cpack.log"; exit 1; }
deb=$(ls "$work"/out/zulk_*.deb)

want="./usr/bin/ansishot
./usr/bin/zulk-appgen
./usr/bin/zulk-viewer
./usr/share/doc/zulk/README.md
./usr/share/doc/zulk/changelog.gz
./usr/share/doc/zulk/copyright
./usr/share/doc/zulk/docs/closing.png
./usr/share/doc/zulk/docs/sample.png
./usr/share/doc/zulk/docs/title.png
./usr/share/man/man1/ansishot.1.gz
./usr/share/man/man1/zulk-appgen.1.gz
./usr/share/man/man1/zulk-viewer.1.gz"
got=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | LC_ALL=C sort)
if [ "$got" != "$want" ]; then
  printf 'package contents differ:\n%s\n' "$(diff <(echo "$want") <(echo "$got") || true)"
  exit 1
fi
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libtermkey libchafa libarchive zlib1g libstdc++; do
  [[ $depends == *"$lib"* ]] || { echo "Depends lacks $lib: $depends"; exit 1; }
done

dpkg -x "$deb" "$work/root"
root=$work/root
for program in "$root"/usr/bin/*; do
  if readelf -S "$program" | grep -q -E '\.debug_|\.symtab'; then
    echo "$(basename "$program") is not stripped"
    exit 1
  fi
done
copyright=$root/usr/share/doc/zulk/copyright
head -n 1 "$copyright" | grep -q '^Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
  { echo "the copyright file is not in the machine-readable format"; exit 1; }
grep -q '^License: Expat' "$copyright" || { echo "the copyright file names no licence"; exit 1; }
if command -v lintian >/dev/null; then
  # Root is how CI runs; lintian only warns about it.
  findings=$(lintian --no-tag-display-limit "$deb" 2>&1 | grep -v -e 'running with root privileges' -e '^$' || true)
  [ -z "$findings" ] || printf 'lintian:\n%s\n' "$findings"
  if grep -q '^E:' <<<"$findings"; then
    echo "lintian reports errors"
    exit 1
  fi
else
  echo "lintian not installed: the package is not checked by it"
fi
out=$("$root/usr/bin/zulk-viewer" --version)
[[ $out == "zulk-viewer (ZULK release tools) "* ]] || { echo "zulk-viewer --version: $out"; exit 1; }
"$root/usr/bin/zulk-appgen" --version >/dev/null
echo "deb: $(basename "$deb") holds and runs what it should"
