#!/usr/bin/env bash
# Installs into a scratch prefix and checks that a desktop finds program, entry and icon.
set -euo pipefail
build=$1 version=$2
prefix=$(mktemp -d)
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
for file in bin/pelmarok \
    share/applications/example.dorvantik.Pelmarok.desktop \
    share/metainfo/example.dorvantik.Pelmarok.metainfo.xml \
    share/icons/hicolor/{16x16,24x24,32x32,48x48,64x64,128x128,256x256}/apps/example.dorvantik.Pelmarok.png; do
    [[ -f "$prefix/$file" ]] || { echo "not installed: $file" >&2; exit 1; }
done
[[ -x "$prefix/bin/pelmarok" ]]
desktop="$prefix/share/applications/example.dorvantik.Pelmarok.desktop"
desktop-file-validate "$desktop"
grep -qx "Exec=$prefix/bin/pelmarok" "$desktop" || { echo "Exec is not the installed program" >&2; exit 1; }
grep -qx "X-Pelmarok-Version=$version" "$desktop"
# The catalogue a software centre builds from the installed files takes the metainfo.
compose=$(mktemp -d)
trap 'rm -rf "$prefix" "$compose"' EXIT
appstreamcli compose --no-color --origin=pelmarok --prefix=/ --result-root="$compose" "$prefix" >"$compose/log" 2>&1 ||
    { cat "$compose/log" >&2; echo "appstreamcli compose refuses the metainfo" >&2; exit 1; }
grep -E '^ *E:|error' "$compose/log" && { echo "appstreamcli compose finds errors" >&2; exit 1; }
echo "installed layout complete, the entry starts $prefix/bin/pelmarok"
