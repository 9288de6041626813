#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Makes the source tarball OUT_DIR/bitmaptext-VERSION.tar.gz: the files git tracks, as the
# work tree has them, under the one folder bitmaptext-VERSION, in name order, owned by root,
# modes 0644 and 0755, every time SOURCE_DATE_EPOCH or the date of the newest NEWS.md entry.
# usage: dist.sh SOURCE_DIR OUT_DIR VERSION DATE
set -euo pipefail
source_dir=$1 out=$(cd "$2" && pwd) version=$3 date=$4
export LC_ALL=C TZ=UTC
cd "$source_dir"
if ! git rev-parse --is-inside-work-tree > /dev/null 2>&1; then
  echo "dist: $source_dir is not a git checkout; the tarball is made from the files a checkout tracks" >&2
  exit 1
fi
epoch=${SOURCE_DATE_EPOCH:-$(date -u -d "$date" +%s)}
name=bitmaptext-$version
stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
# The work tree's tracked files, changes not yet committed included. Files whose times alone
# changed (a copy, a chown) are no changes; stash create fails on them unless the index is
# refreshed first.
git update-index -q --refresh > /dev/null || true
tree=$(git stash create)
git -c tar.umask=0022 archive --format=tar --prefix="$name/" "${tree:-HEAD}" | tar -x -C "$stage"
tar -C "$stage" --sort=name --format=gnu --owner=0 --group=0 --numeric-owner \
  --mtime="@$epoch" --mode='go-w,a+rX' -cf - "$name" | gzip -9n > "$out/$name.tar.gz"
echo "$out/$name.tar.gz"
