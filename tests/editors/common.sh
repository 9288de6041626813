# SPDX-License-Identifier: MIT
# Shared by the editors' tests (sourced).

# recipe NAME README: the lines of the README's code between "<!-- recipe: NAME -->" and
# "<!-- end recipe -->", as the user types them.
recipe() {
  awk -v name="<!-- recipe: $1 -->" '$0 == name { on = 1; next } /^<!-- end recipe -->/ { on = 0 }
    on && /^    / { print substr($0, 5) }' "$2"
}

# small_file_system DIR SIZE: mounts a file system of SIZE bytes on DIR, where this may
# (root); fails otherwise. The caller unmounts it.
small_file_system() {
  mkdir -p "$1"
  [ "$(id -u)" = 0 ] && mount -t tmpfs -o "size=$2" tmpfs "$1" 2> /dev/null
}

# font_conflict_cases ENCODING_LINE ENDCHAR_LINE: where a merge's conflict markers go in the
# text of Lat15-Fixed16 and of pcf2bdf's 6x13 BDF, one case a line, "FONT LINE THEIRS": the
# marker before line LINE, with THEIRS as the other side's line (the BDF's lines are those
# of its first ENCODING and ENDCHAR).
font_conflict_cases() {
  cat <<END
lat15.psf 1 PSF1 mode 6 charsize 16
lat15.psf 20 unicode U+00AA
lat15.psf 26 #.#.#.#.
fixed.bdf 1 BDF hex lower
fixed.bdf $1 ENCODING 1
fixed.bdf $2 ENDCHAR
END
}
