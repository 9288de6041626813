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
