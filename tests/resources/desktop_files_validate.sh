#!/usr/bin/env bash
set -euo pipefail
resources=$1
desktop-file-validate "$resources/example.dorvantik.Pelmarok.desktop"
appstreamcli validate --no-net "$resources/example.dorvantik.Pelmarok.metainfo.xml"
grep -qx 'Comment=JPG画像をAU電話に移動させるのを楽にしたものです。' \
    "$resources/example.dorvantik.Pelmarok.desktop"
grep -qx 'Icon=example.dorvantik.Pelmarok' "$resources/example.dorvantik.Pelmarok.desktop"
