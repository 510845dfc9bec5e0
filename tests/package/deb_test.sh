#!/usr/bin/env bash
# cpack -G DEB makes a Debian package that holds the programs, their manual pages and the
# README, declares the libraries they link, and whose programs run once unpacked. Skipped
# (status 77) where the Debian tools are missing. Usage: deb_test.sh BUILD_DIR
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
./usr/lib/zulk/hosts/window.so
./usr/share/doc/zulk/README.md
./usr/share/man/man1/ansishot.1
./usr/share/man/man1/zulk-appgen.1
./usr/share/man/man1/zulk-viewer.1"
got=$(dpkg-deb -c "$deb" | awk '$1 !~ /^d/ {print $6}' | LC_ALL=C sort)
if [ "$got" != "$want" ]; then
  printf 'package contents differ:\n%s\n' "$(diff <(echo "$want") <(echo "$got") || true)"
  exit 1
fi
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libtermkey libchafa libarchive zlib1g libstdc++ libsdl2 libx11; do
  [[ $depends == *"$lib"* ]] || { echo "Depends lacks $lib: $depends"; exit 1; }
done

dpkg -x "$deb" "$work/root"
out=$("$work/root/usr/bin/zulk-viewer" --version)
[[ $out == "zulk-viewer (ZULK release tools) "* ]] || { echo "zulk-viewer --version: $out"; exit 1; }
"$work/root/usr/bin/zulk-appgen" --version >/dev/null
window_says=$(env -u DISPLAY -u WAYLAND_DISPLAY -u SDL_VIDEODRIVER "$work/root/usr/bin/zulk-viewer" \
  --window </dev/null 2>&1 || true)
[[ $window_says == *"there is no display"* ]] || { echo "zulk-viewer --window: $window_says"; exit 1; }
echo "deb: $(basename "$deb") holds and runs what it should"
