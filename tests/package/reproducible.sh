#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Builds the Debian package and the source tarball twice from clones of one checkout, the two
# builds differing in folder, file system, user, umask, time zone, locale and whether
# SOURCE_DATE_EPOCH is set, and requires the same bytes from both. The second package must
# also pass lintian, as built under umask 002. A RelWithDebInfo build's -dbgsym package is
# compared as well.
# usage: reproducible.sh SOURCE_CHECKOUT
. "$(dirname "${BASH_SOURCE[0]}")/../shell_test.sh"
checkout=$(cd "$1" && pwd)
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "reproducible: $*" >&2; exit 1; }
news_date=$(sed -n 's/^## [0-9.]* (\([0-9-]*\))$/\1/p; T; q' "$checkout/NEWS.md")

# Where the second build goes: another file system where there is one (tmpfs), another user
# where this is root.
second_base=$scratch
[ -d /dev/shm ] && [ -w /dev/shm ] && second_base=$(mktemp -d /dev/shm/bitmaptext-XXXXXX)
chmod 0755 "$scratch" "$second_base"
as_other_user=()
if [ "$(id -u)" = 0 ] && command -v setpriv > /dev/null && id nobody > /dev/null 2>&1; then
  as_other_user=(setpriv --reuid=nobody --regid=nogroup --clear-groups)
fi

build() {
  local dir=$1 type=$2
  shift 2
  git clone -q "$checkout" "$dir/src"
  # Changes not yet committed are built too, as dist takes them.
  git -C "$checkout" diff --binary HEAD > "$dir/changes"
  [ -s "$dir/changes" ] && git -C "$dir/src" apply --index "$dir/changes"
  chmod -R a+rwX "$dir"
  # git works only in a checkout of the user's own.
  if [ "${1:-}" = env ] && [[ " $* " == *" setpriv "* ]]; then chown -R nobody:nogroup "$dir"; fi
  "$@" bash -c "cd '$dir/src' && cmake -S . -B '$dir/build' -DBITMAPTEXT_TESTS=OFF \
    -DCMAKE_BUILD_TYPE=$type > /dev/null && cmake --build '$dir/build' -j\$(nproc) > /dev/null &&
    cmake --build '$dir/build' --target deb > /dev/null &&
    cmake --build '$dir/build' --target dist > /dev/null"
}

for type in Release RelWithDebInfo; do
  mkdir -p "$scratch/one-$type" "$second_base/2nd-build-$type"
  build "$scratch/one-$type" "$type" env -i PATH="$PATH" HOME="$scratch" TZ=UTC LC_ALL=C \
    SOURCE_DATE_EPOCH="$(date -u -d "$news_date" +%s)" bash -c 'umask 022; exec "$@"' -
  build "$second_base/2nd-build-$type" "$type" env -i PATH="$PATH" HOME=/tmp \
    TZ=Pacific/Chatham LC_ALL=C.UTF-8 "${as_other_user[@]}" bash -c 'umask 002; exec "$@"' -
  for f in "$scratch/one-$type"/build/*.deb "$scratch/one-$type"/build/*.tar.gz; do
    other=$second_base/2nd-build-$type/build/$(basename "$f")
    [ -f "$other" ] || fail "the second $type build made no $(basename "$f")"
    if ! cmp -s "$f" "$other"; then
      echo "$(basename "$f") differs between the two $type builds:" >&2
      case $f in
        *.deb) diff <(dpkg-deb -I "$f"; dpkg-deb -c "$f") <(dpkg-deb -I "$other"; dpkg-deb -c "$other") >&2 || true ;;
        *) diff <(tar -tvzf "$f") <(tar -tvzf "$other") >&2 || true ;;
      esac
      exit 1
    fi
  done
  ls "$scratch/one-$type"/build/bitmaptext_*.deb > /dev/null || fail "no package"
  echo "reproducible: $type package$([ "$type" = RelWithDebInfo ] && echo "s, with -dbgsym,") and tarball the same from both builds"
done
ls "$scratch/one-RelWithDebInfo"/build/bitmaptext-dbgsym_*.deb > /dev/null ||
  fail "a RelWithDebInfo build made no -dbgsym package"
if command -v lintian > /dev/null; then
  for deb in "$second_base"/2nd-build-*/build/*.deb; do
    report=$(lintian --fail-on error,warning "$deb" 2>&1) || fail "lintian, umask 002: $report"
  done
fi
[ "$second_base" = "$scratch" ] || rm -rf "$second_base"

# The tarball builds and passes its tests as it unpacks, with no git; dist and CI say why
# they cannot run there.
tar -xzf "$scratch"/one-Release/build/bitmaptext-*.tar.gz -C "$scratch"
unpacked=$(echo "$scratch"/bitmaptext-*/)
(cd "$unpacked" && cmake -S . -B build > /dev/null && cmake --build build -j"$(nproc)" > /dev/null &&
  ctest --test-dir build -j"$(nproc)" > "$scratch/unpacked-tests.log") ||
  { tail -20 "$scratch/unpacked-tests.log" >&2; fail "the unpacked tarball does not build and pass its tests"; }
for what in "cmake --build build --target dist" "bash .ci/run"; do
  if message=$(cd "$unpacked" && GIT_CEILING_DIRECTORIES=$scratch $what 2>&1 < /dev/null); then
    fail "$what succeeded outside a git checkout"
  fi
  grep -q "not a git checkout" <<< "$message" || fail "$what gives no reason outside a git checkout"
done
echo "reproducible: the unpacked tarball builds and passes its tests: $(grep "tests passed" "$scratch/unpacked-tests.log")"
