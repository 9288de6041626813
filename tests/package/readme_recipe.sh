# SPDX-License-Identifier: MIT
# shellcheck shell=bash
# Sourced by the recipe checks: recipe NAME SOURCE_DIR prints the code lines of recipe NAME in
# the README, docs/recipes.md or docs/fonts.md, the indented lines between
# "<!-- recipe: NAME -->" and "<!-- end recipe -->", without their indent, as a user would
# type them.
recipe() {
  awk -v name="<!-- recipe: $1 -->" '$0 == name { on = 1; next } /^<!-- end recipe -->/ { on = 0 }
    on && /^    / { print substr($0, 5) }' "$2/README.md" "$2/docs/recipes.md" \
    "$2/docs/fonts.md"
}
