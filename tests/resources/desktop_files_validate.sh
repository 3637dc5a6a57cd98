#!/usr/bin/env bash
# The desktop entry and the metainfo as the build writes them: valid, and of this version.
set -euo pipefail
resources=$1 version=$2
desktop="$resources/example.dorvantik.Pelmarok.desktop"
metainfo="$resources/example.dorvantik.Pelmarok.metainfo.xml"
desktop-file-validate "$desktop"
appstreamcli validate --no-net "$metainfo"
grep -qx 'Comment\[ja\]=JPG画像をAU電話に移動させるのを楽にしたものです。' "$desktop"
grep -qx 'Icon=example.dorvantik.Pelmarok' "$desktop"
grep -qx "X-Pelmarok-Version=$version" "$desktop"
grep -q "<release version=\"$version\"" "$metainfo"
echo "desktop entry and metainfo valid, version $version"
