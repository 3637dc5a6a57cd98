#!/usr/bin/env bash
# The Debian package: built by CPack, no errors from lintian, and what it installs starts.
# Checked by unpacking it (dpkg -x) and resolving the program's libraries (ldd), not by
# installing it into a fresh root: debian_package.sh BUILD VERSION
set -euo pipefail
build=$1 version=$2
fail() { echo "FAIL: $*" >&2; exit 1; }
out=$(mktemp -d)
pid=
trap 'set +e; [[ -n "$pid" ]] && kill "$pid" 2>/dev/null; rm -rf "$out"' EXIT
(cd "$build" && cpack -G DEB -B "$out" >/dev/null)
deb="$out/pelmarok_${version}-1_amd64.deb"
[[ -f "$deb" ]] || fail "no $(basename "$deb"): $(ls "$out")"
echo "$(basename "$deb"): $(stat -c %s "$deb") bytes"
# At its most demanding, lintian may only miss the bug an initial upload's changelog closes.
said=$(lintian --pedantic -I -E "$deb" 2>&1 | grep -v 'root privileges' || true)
echo "lintian --pedantic: ${said:-nothing}"
unexpected=$(grep -E '^[EWIPX]:' <<<"$said" | grep -v 'initial-upload-closes-no-bugs' || true)
[[ -z "$unexpected" ]] || fail "lintian says: $unexpected"
depends=$(dpkg-deb -f "$deb" Depends)
[[ "$depends" == *"fonts-ipafont-gothic | fonts-noto-cjk"* && "$depends" == *libqt6widgets6* ]] ||
    fail "dependencies: $depends"

root="$out/root"
dpkg -x "$deb" "$root"
grep -qx "Exec=/usr/bin/pelmarok" "$root/usr/share/applications/example.dorvantik.Pelmarok.desktop" ||
    fail "the entry does not start /usr/bin/pelmarok"
# Read whole: grep -q would stop early, and the writer's SIGPIPE would fail the pipeline.
manual=$(LC_ALL=C.UTF-8 MANWIDTH=120 man -l "$root/usr/share/man/man1/pelmarok.1.gz" 2>/dev/null | col -b)
grep -Eq "pelmarok +- put a picture" <<<"$manual" || fail "the manual page does not read"
missing=$(ldd "$root/usr/bin/pelmarok" | grep 'not found' || true)
[[ -z "$missing" ]] || fail "libraries not found: $missing"
QT_QPA_PLATFORM=offscreen "$root/usr/bin/pelmarok" &
pid=$!
sleep 2
kill -0 "$pid" 2>/dev/null || fail "the packaged program did not keep running"
echo "the packaged program starts; it depends on: $depends"
