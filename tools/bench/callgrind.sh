#!/usr/bin/env bash
# Instructions the player executes for a `wait 1` / `endGame` game, beside the bare window program
# floor.c of ../shared/bench, counted by valgrind's callgrind: a figure that stays the same from run
# to run where times do not. Valgrind does not know openat2, so the player's paths take the walk.
# CI does not run it; it takes a minute or two.
#
#   tools/bench/callgrind.sh PLAYER
#
# PLAYER is a built ZavrenApp, best a Release one (build-rel/game/ZavrenApp). Needs valgrind,
# python3, a C compiler and the SDL2 and GLES development files; the reference program is looked
# for as run.sh looks for it (BENCH_FLOORS). Both run offscreen with the null sound driver.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
[ $# -eq 1 ] || { sed -n '7,7p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }
player=$(realpath "$1")
[ -x "$player" ] || { echo "not a program: $player" >&2; exit 2; }
# shellcheck source=floors.sh
. "$here/floors.sh"
command -v valgrind >/dev/null || { echo "missing valgrind (package valgrind)" >&2; exit 2; }

work=$(mktemp -d /tmp/zavren-callgrind.XXXXXX)
trap 'rm -rf "$work"' EXIT
# shellcheck disable=SC2046
cc -O2 "$floors/floor.c" -o "$work/floor" $(pkg-config --cflags --libs sdl2 glesv2)
python3 "$here/bench.py" scenes "$work/scenes" "$repo/games/sample" /usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
game=$work/scenes/startup
cp "$player" "$game/ZavrenApp"

# The instructions callgrind collected over every thread of the run, after a check of its exit.
count() {
  local name=$1 dir=$2 status=0
  shift 2
  (cd "$dir" && env SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null ZAVREN_NO_MSGBOX=1 \
    valgrind --tool=callgrind --callgrind-out-file="$work/$name.out" --log-file="$work/$name.log" "$@" \
    >"$work/$name.stdout" 2>&1) || status=$?
  if [ "$status" -ne 0 ]; then
    echo "$name exited with $status under valgrind" >&2
    tail -n 20 "$work/$name.log" >&2
    exit 1
  fi
  sed -n 's/.*Collected : \([0-9]*\).*/\1/p' "$work/$name.log"
}

player_count=$(count player "$game" ./ZavrenApp)
floor_count=$(count floor "$work" ./floor)
grep -h "paths are opened" "$game/debug.txt" || true
echo "player (wait 1, endGame): $player_count instructions"
echo "floor:                    $floor_count instructions"
python3 -c "print(f'player / floor: {$player_count / $floor_count:.2f}')"
