#!/usr/bin/env bash
# Installs into a scratch prefix and checks that a desktop finds program, entry and icon.
set -euo pipefail
build=$1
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
echo "installed layout complete"
