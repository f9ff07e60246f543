#!/usr/bin/env bash
# Builds the Debian package from the build tree into a scratch folder and checks it as a
# user's apt-get and Debian's own checkers would see it.
# Usage: check_package.sh <build-dir> <sound-folder-of-the-build>
set -u
build=$1
sounds=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

cpack --config "$build/CPackConfig.cmake" -B "$work/out" >"$work/cpack.log" 2>&1 ||
    { cat "$work/cpack.log"; echo "FAIL: cpack"; exit 1; }
debs=("$work"/out/*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "FAIL: cpack made: ${debs[*]}"; exit 1; }
deb=${debs[0]}
field() { dpkg-deb -f "$deb" "$1"; }

# Control fields.
[ "$(field Package)" = orvane-sound-modual ] || fail "Package: $(field Package)"
version=$(field Version)
[ "$deb" = "$work/out/orvane-sound-modual_${version}_$(field Architecture).deb" ] ||
    fail "file name $(basename "$deb") does not follow name_version_arch.deb"
# upstream-revision, and the Debian release it was built for where it was built on Debian.
release=$(. /etc/os-release; [ "${ID:-}" = debian ] && echo "+deb${VERSION_ID%%.*}")
[[ "$version" =~ ^[0-9.]+-[0-9]+${release/+/\\+}$ ]] ||
    fail "Version $version is not upstream-revision${release}"
[ "$(field Section)" = sound ] || fail "Section: $(field Section)"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@]+@[^\>]+\>$ ]] || fail "Maintainer: $(field Maintainer)"
depends=$(field Depends)
depends_on() { [[ ", $depends," == *", $1"[\ ,]* ]]; }
# What the program loads at run time, which no linker records.
for needed in fonts-dejavu-extra qt6-qpa-plugins qt6-wayland; do
    depends_on "$needed" || fail "Depends lacks $needed: $depends"
done
# Every library the program links, by the package this release ships it in.
owner() { # the package that ships a library path, found as dpkg recorded it
    local path=$1 real candidate
    real=$(realpath "$path")
    for candidate in "$path" "$real" "${real#/usr}" "/usr${path#/usr}"; do
        dpkg-query -S "$candidate" 2>/dev/null | sed -n '1s/[:,].*//p' | grep . && return
    done
}
program=$build/bin/orvane-sound-modual
linked=$(readelf -d "$program" | sed -n 's/.*Shared library: \[\(.*\)\]/\1/p')
[ -n "$linked" ] || fail "no linked libraries found in the program"
for soname in $linked; do
    path=$(ldd "$program" | awk -v n="$soname" '$1 == n { print $3; exit }')
    package=$(owner "${path:-$soname}")
    if [ -z "$package" ]; then fail "no package ships $soname"; continue; fi
    depends_on "$package" || fail "Depends lacks $package (for $soname): $depends"
done
description=$(field Description)
[ "$(printf '%s\n' "$description" | wc -l)" -ge 3 ] || fail "no long description: $description"

# File list: everything under /usr, each piece of the desktop install in its place.
dpkg-deb -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/files"
if grep -v -E '^/usr(/|$)' "$work/files"; then fail "files outside /usr (above)"; fi
if grep -E '^/usr/local(/|$)' "$work/files"; then fail "files under /usr/local (above)"; fi
expected=(
    /usr/bin/orvane-sound-modual
    /usr/share/applications/org.example.OrvaneSoundModual.desktop
    /usr/share/metainfo/org.example.OrvaneSoundModual.metainfo.xml
    /usr/share/man/man1/orvane-sound-modual.1.gz
    /usr/share/doc/orvane-sound-modual/copyright
    /usr/share/doc/orvane-sound-modual/changelog.Debian.gz
)
for side in 16 24 32 48 64 128 256 512; do
    expected+=("/usr/share/icons/hicolor/${side}x$side/apps/org.example.OrvaneSoundModual.png")
done
for wav in "$sounds"/*; do
    expected+=("/usr/share/orvane-sound-modual/drive_c/brivo-fx/$(basename "$wav")")
done
for f in "${expected[@]}"; do grep -qxF "$f" "$work/files" || fail "missing $f"; done
[ "$(grep -c '\.wav$' "$work/files")" -eq "$(ls "$sounds" | wc -l)" ] ||
    fail "the package's recordings differ from the build's: $(grep '\.wav$' "$work/files")"

# The installed files themselves.
root=$work/root
dpkg-deb -x "$deb" "$root"
file "$root/usr/bin/orvane-sound-modual" | grep -q ', stripped' || fail "the program is not stripped"
head -1 "$root/usr/share/doc/orvane-sound-modual/copyright" |
    grep -qx 'Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/' ||
    fail "copyright is not machine-readable"
zcat "$root/usr/share/doc/orvane-sound-modual/changelog.Debian.gz" | head -1 |
    grep -qF "orvane-sound-modual (${version%"$release"})" ||
    fail "changelog does not start at ${version%"$release"}"
# The version is written in a few places for readers; all must agree with the package's.
upstream=${version%-*}
grep -q "<release version=\"$upstream\"" "$root"/usr/share/metainfo/*.metainfo.xml ||
    fail "the AppStream data has no release $upstream"
zcat "$root/usr/share/man/man1/orvane-sound-modual.1.gz" | grep -q "^\.TH .*Orvane Sound Modual $upstream\"" ||
    fail "the manual page is not for version $upstream"
desktop-file-validate "$root"/usr/share/applications/*.desktop || fail "desktop-file-validate"
appstreamcli validate --no-net "$root"/usr/share/metainfo/*.metainfo.xml || fail "appstreamcli"
grep -qx 'Exec=orvane-sound-modual' "$root"/usr/share/applications/*.desktop ||
    fail "the menu entry does not start the installed program"

# One identity: a dock ties the running window (Wayland app id, X11 window class) to the menu
# entry and its icon only when every name below is the same.
desktops=("$root"/usr/share/applications/*.desktop)
desktop=${desktops[0]}
entry() { sed -n "s/^$1=//p" "$desktop"; }
id=$(basename "$desktop" .desktop)
metainfo=$root/usr/share/metainfo/$id.metainfo.xml
appstream_id=$(sed -n 's|^ *<id>\(.*\)</id>$|\1|p' "$metainfo" 2>/dev/null)
[ "$appstream_id" = "$id" ] || fail "AppStream id '$appstream_id' is not the desktop file id '$id'"
grep -qxF "  <launchable type=\"desktop-id\">$id.desktop</launchable>" "$metainfo" 2>/dev/null ||
    fail "the AppStream data does not launch $id.desktop"
[ "$(entry Icon)" = "$id" ] || fail "Icon=$(entry Icon), not the desktop file id $id"
grep -qxF "  <icon type=\"stock\">$id</icon>" "$metainfo" 2>/dev/null ||
    fail "the AppStream icon is not $id"
[ "$(entry StartupWMClass)" = "$id" ] ||
    fail "StartupWMClass=$(entry StartupWMClass), not the desktop file id $id"
for side in 16 24 32 48 64 128 256 512; do
    icon=$root/usr/share/icons/hicolor/${side}x$side/apps/$id.png
    [ "$(identify -format %wx%h "$icon" 2>/dev/null)" = "${side}x$side" ] ||
        fail "no ${side}x$side icon named $id"
done
# The program names itself (app id, window class, sound streams) with the same id.
grep -qaF "$id" "$root/usr/bin/orvane-sound-modual" || fail "the program does not carry the id $id"
manual=$(MANWIDTH=80 man --warnings -l "$root/usr/share/man/man1/orvane-sound-modual.1.gz" 2>&1)
for section in NAME SYNOPSIS DESCRIPTION "SOUND FOLDER" ENVIRONMENT FILES "EXIT STATUS"; do
    printf '%s\n' "$manual" | grep -qx "$section" || fail "manual page lacks $section"
done
if printf '%s\n' "$manual" | grep -E '^(troff|man|grotty|tbl|preconv):'; then
    fail "manual page warnings (above)"
fi

# Debian's own checks: no error and no warning.
lintian "$deb" 2>&1 | grep -v 'running with root privileges' | tee "$work/lintian"
if grep -E '^[EW]: ' "$work/lintian" >/dev/null; then fail "lintian errors or warnings"; fi

if [ "$failures" -eq 0 ]; then echo "package: all checks passed ($(basename "$deb"))"; fi
exit "$failures"
