#!/usr/bin/env bash
# Runs the staged player with openat2 refused (the launcher answers it with the error given) in a
# temporary copy of its folder whose game waits a frame and ends, and expects a clean exit, a log that
# names the walk and no error in it.
#   app_without_openat2.sh LAUNCHER ENOSYS|EPERM PLAYER
set -u
launcher=$1 error=$2 app=$3
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp -r "$(dirname "$app")"/. "$dir"/
rm -f "$dir/debug.txt"
printf 'wait 1\nendGame\n' >"$dir/Data/Scripts/start.txt"
timeout 60 "$launcher" "$error" "$dir/$(basename "$app")" >"$dir/out.txt" 2>&1
status=$?
cat "$dir/out.txt"
[ "$status" -eq 0 ] || { echo "exit status $status"; exit 1; }
grep -q "openat2 is refused ($error): paths are opened one component at a time" "$dir/debug.txt" ||
  { echo "the log does not name the walk"; cat "$dir/debug.txt"; exit 1; }
if grep -q "(error)" "$dir/debug.txt"; then
  echo "errors in the log:"
  grep "(error)" "$dir/debug.txt"
  exit 1
fi
