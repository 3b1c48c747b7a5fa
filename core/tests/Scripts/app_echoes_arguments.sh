#!/usr/bin/env bash
# Runs the staged player with two arguments and checks its echo and exit status.
set -u
app=$1
out=$("$app" a b 2>&1)
status=$?
echo "$out"
[ "$status" -eq 0 ] || { echo "exit status $status"; exit 1; }
grep -qx "argv1: a" <<<"$out" || { echo "missing argv1 line"; exit 1; }
grep -qx "argv2: b" <<<"$out" || { echo "missing argv2 line"; exit 1; }
