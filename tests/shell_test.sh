# SPDX-License-Identifier: MIT
# What every shell test sources first: the strict mode (a failed command, an unset variable or
# a failed stage of a pipeline ends the test) and a line on standard error that names the
# command that ended it, its file and line, its status and the functions it ran in, so that a
# log alone says why a test failed. A stage killed by SIGPIPE (status 141) ends a test too:
# a pipeline whose reader may stop early (head, grep -q) must not be written as one.
set -Eeuo pipefail

# Called by the ERR trap with the failed command's status, its pipeline's statuses, its line
# and its text. Failures that do not end the shell are not reported: those a test tests
# (`cmd || ...`, `if cmd`) do not reach the trap, and a command substitution runs without -e,
# so that its failure is reported, if it matters, by the command that uses it.
report_failed_command() {
  local status=$1 statuses=$2 line=$3 command=$4 how where= i
  [[ $- == *e* ]] || return 0
  how="status $status"
  # A death by a signal gives 128 and its number, which a program may also exit with itself.
  [ "$status" -le 128 ] || [ "$status" -gt 192 ] ||
    how+=" (as a death by SIG$(kill -l "$((status - 128))") gives)"
  [ "$statuses" = "$status" ] || how+=", the pipeline's stages $statuses"
  for ((i = 1; i < ${#FUNCNAME[@]}; i++)); do
    [ "${FUNCNAME[i]}" != main ] || break
    where+=", in ${FUNCNAME[i]} called at $(source_name $((i + 1))):${BASH_LINENO[i]}"
  done
  echo "$(source_name 1):$line: failed, $how: $command$where" >&2
}
# The file of the caller's frame N, without its folder; code run by bash -c has no file
# (bash says "environment" for its functions) and goes by its $0.
source_name() {
  local file=${BASH_SOURCE[$1 + 1]:-environment}
  [ "$file" != environment ] || file=$0
  echo "${file##*/}"
}
trap 'report_failed_command "$?" "${PIPESTATUS[*]}" "$LINENO" "$BASH_COMMAND"' ERR

shell_test_helper=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/shell_test.sh
# strict_bash NAME CODE: runs CODE in a new bash, as a user would paste it into a shell (a
# recipe), under the same strict mode and report, which names NAME and CODE's own line.
strict_bash() {
  bash -c ". $(printf %q "$shell_test_helper"); $2" "$1"
}
