#!/usr/bin/env bash
# The Windows program carries the version record: its description in UTF-16.
set -euo pipefail
program=$1
description=$(printf '%s' 'JPG画像をAU電話に移動させるのを楽にしたものです。' | iconv -f UTF-8 -t UTF-16LE | od -An -tx1 | tr -d ' \n')
od -An -tx1 -v "$program" | tr -d ' \n' | grep "$description" >/dev/null || { echo "no version record in $program" >&2; exit 1; }
echo "version record present"
