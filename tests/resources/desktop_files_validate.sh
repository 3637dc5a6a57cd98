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
# Software centres show the Japanese name and description to a Japanese desktop.
grep -q '<name xml:lang="ja">Pelmarok（miniSD写真転送）</name>' "$metainfo"
grep -q '<p xml:lang="ja">' "$metainfo"
appstreamcli validate --no-net --pedantic "$metainfo"
echo "desktop entry and metainfo valid, version $version"
