#!/usr/bin/env bash
# Runs the staged player (it starts the sample game) in a temporary copy of its folder with two
# arguments, checks its echo, then stops it with SIGTERM and expects a clean exit.
set -u
app=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
cp -r "$(dirname "$app")"/. "$dir"/
# A log left by an earlier run of the staged player would end the wait below at once.
rm -f "$dir/debug.txt"
"$dir/$(basename "$app")" a b >"$dir/out.txt" 2>&1 &
pid=$!
for _ in $(seq 1 100); do
  grep -q "reached end of constructor" "$dir/debug.txt" 2>/dev/null && break
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
kill -TERM "$pid" 2>/dev/null
for _ in $(seq 1 100); do
  kill -0 "$pid" 2>/dev/null || break
  sleep 0.1
done
if kill -0 "$pid" 2>/dev/null; then
  kill -KILL "$pid"
  echo "no exit within 10 s of SIGTERM"
  exit 1
fi
wait "$pid"
status=$?
out=$(cat "$dir/out.txt")
echo "$out"
[ "$status" -eq 0 ] || { echo "exit status $status"; exit 1; }
grep -qx "argv1: a" <<<"$out" || { echo "missing argv1 line"; exit 1; }
grep -qx "argv2: b" <<<"$out" || { echo "missing argv2 line"; exit 1; }
