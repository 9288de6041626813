#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Installs a build to a scratch prefix, renders the manual pages, builds the Debian package
# and runs the programs from it, also through the git and less recipes and git's
# merges with them, and the editors' integrations from it in Vim and Emacs, a merge's conflict
# resolved in them too.
# usage: check.sh BUILD_DIR VERSION SOURCE_DIR   (exits 77, "skipped", without man or dpkg-deb)
. "$(dirname "${BASH_SOURCE[0]}")/../shell_test.sh"
build=$1 version=$2 source=$3
for tool in man dpkg-deb objcopy; do
  command -v "$tool" > /dev/null || { echo "skipped: $tool is missing"; exit 77; }
done
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
fail() { echo "package check: $*" >&2; exit 1; }
sample=$source/examples/smiley.bin font=$source/tests/fixtures/font.bin
vim_package=share/vim/vimfiles/pack/bitmaptext/opt/bitmaptext

# Both programs from a tree, on the sample: text and back must give the same bytes.
run_both() {
  "$1/bitmap2txt" < "$sample" > "$scratch/sample.txt" || fail "$1/bitmap2txt failed"
  cmp -s "$scratch/sample.txt" "$source/examples/smiley.txt" || fail "$1/bitmap2txt: wrong picture"
  "$1/txt2bitmap" < "$scratch/sample.txt" | cmp -s - "$sample" || fail "$1/txt2bitmap: wrong bytes"
  "$1/bitmaptext" show "$font" > "$scratch/font.txt" || fail "$1/bitmaptext show failed"
  "$1/bitmaptext" pack "$scratch/font.txt" | cmp -s - "$font" || fail "$1/bitmaptext: wrong bytes"
}

cmake --install "$build" --prefix "$scratch/prefix" > /dev/null
for f in bin/bitmap2txt bin/txt2bitmap bin/bitmaptext share/man/man1/bitmap2txt.1.gz \
  share/man/man1/txt2bitmap.1.gz share/man/man1/bitmaptext.1.gz share/doc/bitmaptext/copyright \
  share/doc/bitmaptext/changelog.gz share/emacs/site-lisp/bitmaptext.el \
  $vim_package/plugin/bitmaptext.vim $vim_package/autoload/bitmaptext.vim \
  $vim_package/syntax/bitmaptext.vim $vim_package/doc/bitmaptext.txt $vim_package/doc/tags; do
  [ -f "$scratch/prefix/$f" ] || fail "install lacks $f"
done
run_both "$scratch/prefix/bin"

for page in bitmap2txt txt2bitmap bitmaptext; do
  warnings=$(MANWIDTH=80 man --warnings -l "$scratch/prefix/share/man/man1/$page.1.gz" 2>&1 > "$scratch/$page.out") ||
    fail "man cannot render $page.1"
  [ -z "$warnings" ] || fail "$page.1 renders with warnings: $warnings"
  for heading in NAME SYNOPSIS DESCRIPTION OPTIONS "EXIT STATUS" DIAGNOSTICS NOTES EXAMPLES \
    "SEE ALSO"; do
    grep -q "^$heading" "$scratch/$page.out" || fail "$page.1 has no $heading section"
  done
  grep -q "bitmaptext $version" "$scratch/$page.out" || fail "$page.1 does not show version $version"
  if command -v mandoc > /dev/null; then
    lint=$(mandoc -T lint -W warning "$scratch/prefix/share/man/man1/$page.1.gz" 2>&1) ||
      fail "mandoc finds fault with $page.1: $lint"
  fi
done

mkdir "$scratch/package"
bash "$source/packaging/deb.sh" "$build" "$scratch/package" > /dev/null || fail "deb.sh failed"
deb=$(ls "$scratch"/package/bitmaptext_*.deb)
[ "$(dpkg-deb -f "$deb" Package)" = bitmaptext ] || fail "package name"
[ "$(dpkg-deb -f "$deb" Version)" = "$version" ] || fail "package version is not $version"
dpkg-deb -f "$deb" Maintainer | grep -q '@' || fail "package has no maintainer address"
dpkg-deb -f "$deb" Depends | grep -q libc6 || fail "package does not depend on libc6"
[ "$(dpkg-deb -f "$deb" Multi-Arch)" = foreign ] || fail "package is not Multi-Arch: foreign"
listing=$(dpkg-deb -c "$deb")
for f in ./usr/bin/bitmap2txt ./usr/bin/txt2bitmap ./usr/bin/bitmaptext \
  ./usr/share/man/man1/bitmap2txt.1.gz ./usr/share/man/man1/txt2bitmap.1.gz \
  ./usr/share/man/man1/bitmaptext.1.gz ./usr/share/doc/bitmaptext/copyright \
  ./usr/share/doc/bitmaptext/changelog.gz ./usr/share/emacs/site-lisp/bitmaptext.el \
  ./usr/$vim_package/plugin/bitmaptext.vim ./usr/$vim_package/autoload/bitmaptext.vim \
  ./usr/$vim_package/syntax/bitmaptext.vim ./usr/$vim_package/doc/tags; do
  grep -q " $f\$" <<< "$listing" || fail "package lacks $f"
done
if command -v lintian > /dev/null; then
  report=$(lintian --fail-on error,warning "$deb" 2>&1) || fail "lintian: $report"
fi
dpkg-deb -x "$deb" "$scratch/root"
# DEB_BUILD_OPTIONS=nostrip keeps the symbols that the install keeps.
mkdir "$scratch/nostrip"
DEB_BUILD_OPTIONS=nostrip bash "$source/packaging/deb.sh" "$build" "$scratch/nostrip" > /dev/null ||
  fail "deb.sh failed with nostrip"
dpkg-deb -x "$scratch"/nostrip/bitmaptext_*.deb "$scratch/nostrip/root"
# The section lists are read whole before grep -q looks in them: grep stops at its match, and
# readelf, still writing, would fail the pipeline by SIGPIPE.
sections=$(readelf -S "$scratch/nostrip/root/usr/bin/bitmap2txt")
grep -q ' \.symtab ' <<< "$sections" || fail "DEB_BUILD_OPTIONS=nostrip did not keep the symbols"
for program in bitmap2txt txt2bitmap bitmaptext; do
  sections=$(readelf -S "$scratch/root/usr/bin/$program")
  ! grep -qE ' \.(symtab|debug_info|comment) ' <<< "$sections" ||
    fail "$program is not stripped in the package"
done
run_both "$scratch/root/usr/bin"
# The git and less recipes with the package's programs (skipped without those tools).
bash "$source/tests/package/git_and_less.sh" "$source" "$scratch/root/usr/bin" ||
  [ $? = 77 ] || fail "the git and less recipes fail with the package's programs"
bash "$source/tests/package/git_merge.sh" "$source" "$scratch/root/usr/bin" ||
  [ $? = 77 ] || fail "the git recipe's merges fail with the package's programs"
bash "$source/tests/package/git_conflict_editors.sh" "$source" "$scratch/root/usr/bin" \
  "$scratch/root/usr/share/vim/vimfiles" "$scratch/root/usr/share/emacs/site-lisp" ||
  [ $? = 77 ] || fail "a conflict resolved in Vim and Emacs fails with the package's files"
# The editors' integrations from the package, where Debian's vim and emacs look for them.
run_editor() {
  local status=0
  bash "$source/tests/editors/$1.sh" "$source" "$scratch/root/usr/bin" "$scratch/root/usr/$2" ||
    status=$?
  [ $status = 0 ] || [ $status = 77 ] || fail "the $1 integration fails from the package"
}
run_editor vim share/vim/vimfiles
run_editor emacs share/emacs/site-lisp
echo "package check: $(basename "$deb") installs and runs"
