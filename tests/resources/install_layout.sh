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
    share/icons/hicolor/32x32/apps/example.dorvantik.Pelmarok.png; do
    [[ -f "$prefix/$file" ]] || { echo "not installed: $file" >&2; exit 1; }
done
[[ -x "$prefix/bin/pelmarok" ]]
desktop="$prefix/share/applications/example.dorvantik.Pelmarok.desktop"
desktop-file-validate "$desktop"
grep -qx "Exec=$prefix/bin/pelmarok" "$desktop" || { echo "Exec is not the installed program" >&2; exit 1; }
grep -qx "X-Pelmarok-Version=$version" "$desktop"
echo "installed layout complete, the entry starts $prefix/bin/pelmarok"
