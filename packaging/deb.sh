#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the Debian package from a build's staged install, the same bytes from two builds of
# one source whatever their folder, file system, user, umask, time zone, locale or clock:
# every file's time is SOURCE_DATE_EPOCH, or the date of the newest NEWS.md entry where it is
# unset; owners are root, modes fixed, Installed-Size counted from the files' own sizes.
# Debug information, where the build has it, goes into a -dbgsym package beside it, under
# /usr/lib/debug/.build-id; DEB_BUILD_OPTIONS=nostrip keeps the programs as they are built.
# usage: deb.sh BUILD_DIR OUT_DIR
set -euo pipefail
build=$(cd "$1" && pwd) out=$(cd "$2" && pwd)
# shellcheck source=package.env.in
. "$build/package.env"
export LC_ALL=C TZ=UTC
umask 022
for tool in dpkg-deb md5sum "$OBJCOPY" "$OBJDUMP" "$READELF"; do
  command -v "$tool" > /dev/null || { echo "deb: $tool is missing" >&2; exit 1; }
done
[ -n "$ARCHITECTURE" ] || { echo "deb: no Debian architecture for this build (dpkg)" >&2; exit 1; }
SOURCE_DATE_EPOCH=${SOURCE_DATE_EPOCH:-$(date -u -d "$DATE" +%s)}
export SOURCE_DATE_EPOCH

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
root=$stage/root debug=$stage/dbgsym
DESTDIR=$root cmake --install "$build" --prefix /usr > /dev/null

# The newest C library symbol version the programs use is the version they need.
glibc=$("$OBJDUMP" -T "$root"/usr/bin/* | grep -o 'GLIBC_[0-9.]*' | cut -d_ -f2 | sort -V | tail -1)
depends="libc6 (>= $glibc)"

build_ids=()
for program in "$root"/usr/bin/*; do
  case " ${DEB_BUILD_OPTIONS:-} " in *" nostrip "*) continue ;; esac
  # Read whole first: grep -q stops at its match, and objdump's SIGPIPE would fail the test.
  sections=$("$OBJDUMP" -h "$program")
  if grep -q ' \.debug_info ' <<< "$sections"; then
    id=$("$READELF" -n "$program" | sed -n 's/^ *Build ID: *//p')
    [ -n "$id" ] || { echo "deb: $program has no build id" >&2; exit 1; }
    mkdir -p "$debug/usr/lib/debug/.build-id/${id:0:2}"
    "$OBJCOPY" --only-keep-debug --compress-debug-sections \
      "$program" "$debug/usr/lib/debug/.build-id/${id:0:2}/${id:2}.debug"
    build_ids+=("$id")
  fi
  "$OBJCOPY" --strip-all --remove-section=.comment --remove-section=.note "$program"
done
if [ ${#build_ids[@]} -gt 0 ]; then
  mkdir -p "$debug/usr/share/doc"
  ln -s bitmaptext "$debug/usr/share/doc/bitmaptext-dbgsym"
fi

# Fixed modes, sizes from the files themselves (not from a file system's blocks), one time.
package() {
  local tree=$1 template=$2 name=$3
  find "$tree" -type d -exec chmod 0755 {} +
  find "$tree" -type f -exec chmod 0644 {} +
  [ -d "$tree/usr/bin" ] && chmod 0755 "$tree"/usr/bin/*
  local size
  size=$(find "$tree" -mindepth 1 \( -type f -printf '%s\n' \) -o \( ! -type f -printf '1024\n' \) |
    awk '{ kib += int(($1 + 1023) / 1024) } END { print kib }')
  mkdir -p "$tree/DEBIAN"
  (cd "$tree" && find usr -type f | sort | xargs md5sum) > "$tree/DEBIAN/md5sums"
  sed -e "s|@VERSION@|$VERSION|; s|@ARCHITECTURE@|$ARCHITECTURE|; s|@MAINTAINER@|$MAINTAINER|" \
    -e "s|@INSTALLED_SIZE@|$size|; s|@DEPENDS@|$depends|; s|@BUILD_IDS@|${build_ids[*]:-}|" \
    "$SOURCE/packaging/$template" > "$tree/DEBIAN/control"
  chmod 0644 "$tree/DEBIAN/control" "$tree/DEBIAN/md5sums"
  find "$tree" -exec touch -h -d "@$SOURCE_DATE_EPOCH" {} +
  dpkg-deb --root-owner-group -Zxz --build "$tree" "$out/$name" > /dev/null
  echo "$out/$name"
}
package "$root" control.in "bitmaptext_${VERSION}_${ARCHITECTURE}.deb"
if [ ${#build_ids[@]} -gt 0 ]; then
  package "$debug" control-dbgsym.in "bitmaptext-dbgsym_${VERSION}_${ARCHITECTURE}.deb"
else
  rm -f "$out/bitmaptext-dbgsym_${VERSION}_${ARCHITECTURE}.deb"
fi
