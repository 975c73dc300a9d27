#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks that the README's sample reports are what the built program prints.
# Usage: readme_samples.sh README.md PATH/TO/morvanta-batch
#
# A checked sample is a fenced block that follows a comment of this form:
#
#   <!-- sample [args=ARGUMENT] [skip=N] [status=N]
#   {"window": ..., "fields": {...}}      (request lines, none or more)
#   -->
#
# The request lines go to morvanta-batch (with the one argument, if given);
# its standard output and standard error together, as a terminal shows
# them, must be the block without its first N lines (the shell command
# shown above a transcript), and its exit status N (0 if not given).
# Trailing empty lines are not compared, since a block cannot end in one.
set -uo pipefail
readme=$1
batch=$2
failed=0
checked=0

mapfile -t lines <"$readme"
n=${#lines[@]}
i=0
while ((i < n)); do
  line=${lines[i]}
  ((i++))
  [[ $line == "<!-- sample"* ]] || continue
  at=$i
  args=() skip=0 status=0
  for option in ${line#<!-- sample}; do
    case $option in
      args=*) args+=("${option#args=}") ;;
      skip=*) skip=${option#skip=} ;;
      status=*) status=${option#status=} ;;
      *) echo "$readme:$at: unknown sample option '$option'"; failed=1 ;;
    esac
  done
  requests=()
  while ((i < n)) && [[ ${lines[i]} != "-->" ]]; do
    requests+=("${lines[i]}")
    ((i++))
  done
  ((i++))
  # The block: the next fence, up to the closing one.
  while ((i < n)) && [[ ${lines[i]} != '```'* ]]; do ((i++)); done
  ((i++))
  block=()
  while ((i < n)) && [[ ${lines[i]} != '```' ]]; do
    block+=("${lines[i]}")
    ((i++))
  done
  ((i++))
  expected=$(printf '%s\n' "${block[@]:skip}")
  if ((${#requests[@]})); then
    actual=$(printf '%s\n' "${requests[@]}" | "$batch" "${args[@]}" 2>&1)
  else
    actual=$("$batch" "${args[@]}" </dev/null 2>&1)
  fi
  code=$?
  ((checked++))
  if [[ $actual != "$expected" ]]; then
    echo "$readme:$at: the sample differs from what the program prints:"
    diff <(printf '%s\n' "$expected") <(printf '%s\n' "$actual")
    failed=1
  fi
  if ((code != status)); then
    echo "$readme:$at: exit status $code, the README says $status"
    failed=1
  fi
done

if ((checked == 0)); then
  echo "no checked samples in $readme"
  exit 1
fi
echo "$checked samples checked"
exit "$failed"
