# Sourced by the benchmark scripts: sets floors to the folder of the reference programs (floor.c,
# sprites_floor.c), BENCH_FLOORS or ../shared/bench beside the repository ($repo), or ends the script.
floors=${BENCH_FLOORS:-}
if [ -z "$floors" ]; then
  for candidate in "$repo/../shared/bench" "$repo/../../shared/bench"; do
    [ -f "$candidate/floor.c" ] && floors=$(cd "$candidate" && pwd) && break
  done
fi
[ -f "${floors:-.}/floor.c" ] || { echo "no shared/bench/floor.c found; set BENCH_FLOORS" >&2; exit 2; }
