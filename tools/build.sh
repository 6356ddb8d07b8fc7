#!/usr/bin/env bash
# Runs `cmake --build` with the arguments given and passes on its output,
# errors included, line by line as it comes. The build tool says nothing
# while long compiles run; after 5 s of that, a line says the build goes on.
# Ends with the build's own exit status.
set -uo pipefail
started=$SECONDS
cmake --build "$@" 2>&1 | {
  pending=""
  while :; do
    if IFS= read -r -t 5 line; then
      printf '%s\n' "$pending$line"
      pending=""
    elif (($? > 128)); then
      # A line not yet whole is kept until its end comes.
      pending+=$line
      echo "   ... still building ($((SECONDS - started)) s)"
    else
      if [ -n "$pending$line" ]; then printf '%s\n' "$pending$line"; fi
      break
    fi
  done
}
exit "${PIPESTATUS[0]}"
