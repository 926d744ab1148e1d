#!/bin/sh
# The start-up benchmark once, small: a fresh application folder with a few hundred calls, two runs.
#   startup_small_run.sh SETUP DEMO_CALLS BENCH
set -eu
folder=$(mktemp -d)
trap 'rm -rf "$folder"' EXIT
"$1" "$folder/app" >/dev/null
"$2" "$folder/app" 300 20 >/dev/null
"$3" "$folder/app" 2
