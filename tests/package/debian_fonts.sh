#!/usr/bin/env bash
# SPDX-License-Identifier: MIT
# Every console font in Debian (console-setup-linux) and every BDF that pcf2bdf makes of
# Debian's X11 fonts (xfonts-base, xfonts-75dpi) comes back byte for byte from its text:
# show of the file and of standard input give one text, and pack and pack --strict of it
# give the font again; git's clean filter keeps the font as it is and stores its text as the
# font. Skipped (77) where the packages are absent.
#   debian_fonts.sh BITMAPTEXT
. "$(dirname "${BASH_SOURCE[0]}")/../shell_test.sh"
bitmaptext=$1

# One font, the file FONT (a .psf.gz gunzipped, or a .pcf.gz through pcf2bdf): the steps,
# and what failed, if any, on one line.
check_one() {
  local font=$1 work=$2 base
  base=$work/$(basename "$font")
  case $font in
    *.psf.gz) gzip -dc "$font" > "$base" || { echo "$font: cannot gunzip"; return 1; } ;;
    *.pcf.gz) pcf2bdf -o "$base" "$font" || { echo "$font: pcf2bdf failed"; return 1; } ;;
  esac
  "$bitmaptext" show "$base" > "$base.txt" || { echo "$font: show failed"; return 1; }
  "$bitmaptext" show < "$base" | cmp -s - "$base.txt" || { echo "$font: show < F differs"; return 1; }
  # From a pipe, a font is read whole; from a file, a PSF's table through a reader of its own.
  cat "$base" | "$bitmaptext" show | cmp -s - "$base.txt" ||
    { echo "$font: show from a pipe differs"; return 1; }
  "$bitmaptext" pack "$base.txt" | cmp -s - "$base" || { echo "$font: pack differs"; return 1; }
  "$bitmaptext" pack --strict < "$base.txt" | cmp -s - "$base" ||
    { echo "$font: pack --strict differs"; return 1; }
  "$bitmaptext" clean < "$base" | cmp -s - "$base" || { echo "$font: clean changes it"; return 1; }
  "$bitmaptext" clean < "$base.txt" | cmp -s - "$base" ||
    { echo "$font: clean of its text differs"; return 1; }
  rm -f "$base" "$base.txt"
}

if [ "${2:-}" = --check ]; then
  work=$3
  shift 3
  status=0
  for font in "$@"; do check_one "$font" "$work" || status=1; done
  exit $status
fi

command -v pcf2bdf > /dev/null || { echo "pcf2bdf is not installed"; exit 77; }
mapfile -t psf < <(dpkg -L console-setup-linux 2> /dev/null | grep '\.psf\.gz$')
mapfile -t pcf < <(dpkg -L xfonts-base xfonts-75dpi 2> /dev/null | grep '\.pcf\.gz$')
if [ ${#psf[@]} -eq 0 ] || [ ${#pcf[@]} -eq 0 ]; then
  echo "console-setup-linux, xfonts-base or xfonts-75dpi is not installed"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
status=0
failures=$(printf '%s\n' "${psf[@]}" "${pcf[@]}" |
  xargs -d '\n' -P 8 -n 24 bash "$0" "$bitmaptext" --check "$work") || status=$?
if [ -z "$failures" ] && [ "$status" -ne 0 ]; then
  echo "the checks ended with status $status and named no font" >&2
  exit 1
fi
if [ -n "$failures" ]; then
  echo "$failures"
  echo "$(grep -c . <<< "$failures") of $((${#psf[@]} + ${#pcf[@]})) fonts do not come back"
  exit 1
fi
echo "${#psf[@]} console fonts and ${#pcf[@]} BDF fonts come back byte for byte"
