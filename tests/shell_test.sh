# SPDX-License-Identifier: MIT
# What every shell test sources first: the strict mode (a failed command, an unset variable or
# a failed stage of a pipeline ends the test) and a line on standard error that names the
# command that ended it, its file and line, its status and the functions it ran in, so that a
# log alone says why a test failed. A stage killed by SIGPIPE (status 141) ends a test too:
# a pipeline whose reader may stop early must not be written as one.
set -Eeuo pipefail

# Called by the ERR trap with the failed command's status, its pipeline's statuses, its line
# and its text. Failures that do not end the shell are not reported: those a test tests
# (`cmd || ...`, `if cmd`) do not reach the trap, and a command substitution runs without -e,
# so that its failure is reported, if it matters, by the command that uses it.
report_failed_command() {
  local status=$1 statuses=$2 line=$3 command=$4 how where= i
  [[ $- == *e* ]] || return 0
  how="status $status"
  [ "$status" -le 128 ] || how+=" (SIG$(kill -l "$((status - 128))" 2> /dev/null || echo '?'))"
  [ "$statuses" = "$status" ] || how+=", the pipeline's stages $statuses"
  for ((i = 1; i < ${#FUNCNAME[@]} - 1; i++)); do
    where+=", in ${FUNCNAME[i]} called at ${BASH_SOURCE[i + 1]##*/}:${BASH_LINENO[i]}"
  done
  echo "${BASH_SOURCE[1]##*/}:$line: failed, $how: $command$where" >&2
}
trap 'report_failed_command "$?" "${PIPESTATUS[*]}" "$LINENO" "$BASH_COMMAND"' ERR
