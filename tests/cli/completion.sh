#!/usr/bin/env bash
# The bash completion of espconfig-cli, run as bash runs it after a Tab:
#   completion.sh PROGRAM COMPLETION_FILE
set -euo pipefail
program=$(realpath "$1")
source "$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"
touch line.esp notes.txt
mkdir batch
failed=0

# complete WORDS...: the words after a Tab at the end of the last one.
complete_words() {
  COMP_WORDS=("$@")
  COMP_CWORD=$((${#COMP_WORDS[@]} - 1))
  COMPREPLY=()
  _espconfig_cli
  printf '%s\n' "${COMPREPLY[@]}" | sort | tr '\n' ' '
}
expect() { # expect WANTED GOT WHAT
  if [[ " $2 " != *" $1 "* ]]; then echo "completion of $3: '$1' not in '$2'"; failed=1; fi
}
refuse() {
  if [[ " $2 " == *" $1 "* ]]; then echo "completion of $3: '$1' in '$2'"; failed=1; fi
}

got=$(complete_words "$program" d);                 expect download "$got" "d"; expect disable "$got" "d"
got=$(complete_words "$program" download --);       expect --verify "$got" "download --"; expect --port "$got" "download --"
refuse --csv "$got" "download --"
got=$(complete_words "$program" download "");       expect line.esp "$got" "download"; expect batch "$got" "download"
refuse notes.txt "$got" "download"
got=$(complete_words "$program" read --port "");    expect SIM "$got" "--port"
got=$(complete_words "$program" read --baud 11);    expect 115200 "$got" "--baud"
got=$(complete_words "$program" read -o "");        expect line.esp "$got" "-o"
got=$(complete_words "$program" set V);             expect Vp= "$got" "set V"; expect VelAccTime= "$got" "set V"
got=$(complete_words "$program" get Inp);           expect InputMode "$got" "get Inp"
exit $failed
