#!/usr/bin/env bash
# The player's drawing and start-up cost beside the small SDL2 + GLES programs of shared/bench/
# (floor.c, sprites_floor.c), in interleaved runs. CI does not run it; it takes about ten minutes.
#
#   tools/bench/run.sh NEW_PLAYER [OLD_PLAYER]
#
# A player is a built ZavrenApp, best a Release one (build-rel/game/ZavrenApp). With two players
# (say the change and its parent commit) every round runs both, and the new / old ratios are printed
# too. Figures: CPU per presented frame of 1000 moving 64 x 64 sprites at 1280 x 720 against
# `sprites_floor 1000 10 batch`; the same for 10,000 sprites of which 10 move, against
# `sprites_floor 10000 10 batch`; ms per line while 2,000 read text lines are skipped; CPU cores of
# the sample scene at rest over 10 s; the longest time between presented frames while the sample's
# opening clip opens and plays, with Mesa's shader cache off and warm; the longest time between
# presented frames around each of ten quick saves with their picture in the sample's room, beside the
# same room without the saves, in a real X window and offscreen; whole-process time and peak
# memory of a `wait 1` / `endGame` game against `floor`. Frame figures run in a real X window (Xvfb): SDL's offscreen driver skips
# most drawing of a program that draws only into its window. Start-up runs offscreen.
# Needs Xvfb (package xvfb), python3, a C compiler and the SDL2 and GLES development files. The
# reference programs are looked for in ../shared/bench beside the repository, or BENCH_FLOORS.
# Round counts: BENCH_ROUNDS (frames and skip, 3), BENCH_STARTUP_PAIRS (15, after 2 warm-ups).
# BENCH_ONLY="sprites startup" runs just those figures (sprites, still, skip, rest, movie, saves, startup).
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
repo=$(cd "$here/../.." && pwd)
[ $# -ge 1 ] && [ $# -le 2 ] || { sed -n '2,8p' "$0" | sed 's/^# \{0,1\}//'; exit 2; }
new=$(realpath "$1")
old=${2:+$(realpath "$2")}
for player in "$new" ${old:+"$old"}; do
  [ -x "$player" ] || { echo "not a program: $player" >&2; exit 2; }
done
# shellcheck source=floors.sh
. "$here/floors.sh"
font=/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf
[ -f "$font" ] || { echo "missing $font (package fonts-dejavu-core)" >&2; exit 2; }
command -v Xvfb >/dev/null || { echo "missing Xvfb (package xvfb)" >&2; exit 2; }

rounds=${BENCH_ROUNDS:-3}
pairs=${BENCH_STARTUP_PAIRS:-15}
warmups=2
only=${BENCH_ONLY:-sprites still skip rest movie saves startup}
wanted() { [[ " $only " == *" $1 "* ]]; }
players=(new ${old:+old})

work=$(mktemp -d /tmp/zavren-bench.XXXXXX)
xvfb_pid=
cleanup() {
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

# The reference programs.
sdl=$(pkg-config --cflags --libs sdl2 glesv2)
# shellcheck disable=SC2086
cc -O2 "$floors/floor.c" -o "$work/floor" $sdl
# shellcheck disable=SC2086
cc -O2 "$floors/sprites_floor.c" -o "$work/sprites_floor" $sdl -lm

python3 "$here/bench.py" scenes "$work/scenes" "$repo/games/sample" "$font"

# A display of its own: Xvfb picks a free number and writes it out.
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
xvfb_pid=$!
for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.1; done
[ -s "$work/display" ] || { echo "Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
display=":$(head -n1 "$work/display")"

x11=(env DISPLAY="$display" SDL_VIDEODRIVER=x11 ALSOFT_DRIVERS=null ZAVREN_NO_MSGBOX=1 ZAVREN_REPORT_FRAMES=1)
offscreen=(env SDL_VIDEODRIVER=offscreen ALSOFT_DRIVERS=null ZAVREN_NO_MSGBOX=1)
figures=$work/figures.txt
: >"$figures"

# A fresh copy of a scene with the player beside it (the player plays the folder it stands in).
fresh() {
  local scene=$1 who=$2 run=$work/run
  rm -rf "$run"
  cp -r "$work/scenes/$scene" "$run"
  if [ "$who" = new ]; then cp "$new" "$run/ZavrenApp"; else cp "$old" "$run/ZavrenApp"; fi
  echo "$run"
}

record() {
  echo "$*" >>"$figures"
  echo "  $*" >&2
}

echo "machine: $(nproc) cores, load $(cut -d' ' -f1-3 /proc/loadavg); display $display" >&2
wanted sprites && echo "sprites: $rounds interleaved rounds" >&2
wanted sprites && for round in $(seq "$rounds"); do
  for who in "${players[@]}"; do
    [ "$who" = old ] && continue
    run=$(fresh sprites "$who")
    record sprites "$round" "$who" "$("${x11[@]}" python3 "$here/bench.py" frames "$run" "$run/ZavrenApp" \
      "bench: sprites moving" 2 10)"
  done
  record sprites "$round" sprites_floor \
    "$("${x11[@]}" python3 "$here/bench.py" floor-sprites "$work/sprites_floor" 1000 10 batch)"
  if [ -n "$old" ]; then
    run=$(fresh sprites old)
    record sprites "$round" old "$("${x11[@]}" python3 "$here/bench.py" frames "$run" "$run/ZavrenApp" \
      "bench: sprites moving" 2 10)"
  fi
done

# The player takes minutes to make 10,000 sprites, one script line a frame: each player is started
# once, and its rounds alternate with the floor's while it is stopped.
wanted still && echo "still: $rounds interleaved rounds in one run of each player" >&2
wanted still && for who in "${players[@]}"; do
  run=$(fresh still "$who")
  "${x11[@]}" python3 "$here/bench.py" frames-beside-floor "$run" "$run/ZavrenApp" "bench: still sprites" 2 10 \
    "$rounds" "$work/sprites_floor" 10000 10 batch >"$work/still.txt"
  while read -r round kind values; do
    if [ "$kind" = player ]; then record still "$round" "$who" "$values"
    elif [ "$who" = new ]; then record still "$round" sprites_floor "$values"; fi
  done <"$work/still.txt"
done

wanted skip && echo "skip: $rounds interleaved rounds" >&2
wanted skip && for round in $(seq "$rounds"); do
  for who in "${players[@]}"; do
    run=$(fresh skip "$who")
    record skip "$round" "$who" "$("${x11[@]}" python3 "$here/bench.py" skip "$run" "$run/ZavrenApp" 2000)"
  done
done

wanted rest && echo "rest: $rounds interleaved rounds" >&2
wanted rest && for round in $(seq "$rounds"); do
  for who in "${players[@]}"; do
    run=$(fresh rest "$who")
    record rest "$round" "$who" "$("${x11[@]}" python3 "$here/bench.py" frames "$run" "$run/ZavrenApp" \
      "the sample game has started" 4 10)"
  done
done

# The first picture of a movie costs most where the driver builds its draws afresh: each round runs
# without Mesa's shader cache, then with a cache of the run's own that a first run of each player filled.
movie_run() {
  local who=$1 run
  shift
  run=$(fresh rest "$who")
  "${x11[@]}" "$@" python3 "$here/bench.py" movie "$run" "$run/ZavrenApp"
}
wanted movie && echo "movie: $rounds interleaved rounds, shader cache off and warm" >&2
wanted movie && for who in "${players[@]}"; do
  movie_run "$who" MESA_SHADER_CACHE_DIR="$work/mesa-cache" >/dev/null
done
wanted movie && for round in $(seq "$rounds"); do
  for who in "${players[@]}"; do
    cold=$(movie_run "$who" MESA_SHADER_CACHE_DISABLE=true)
    warm=$(movie_run "$who" MESA_SHADER_CACHE_DIR="$work/mesa-cache")
    record movie "$round" "$who" "$(echo "$cold" | sed 's/\([a-z_]*\)=/cold_\1=/g')" \
      "$(echo "$warm" | sed 's/\([a-z_]*\)=/warm_\1=/g')"
  done
done

# Each round plays both rooms with every player, through both drivers; the frames are numbered
# offscreen too.
wanted saves && echo "saves: $rounds interleaved rounds, Xvfb and offscreen" >&2
wanted saves && for round in $(seq "$rounds"); do
  for who in "${players[@]}"; do
    for scene in saves nosaves; do
      run=$(fresh "$scene" "$who")
      record "${scene}_x11" "$round" "$who" "$("${x11[@]}" python3 "$here/bench.py" saves "$run" "$run/ZavrenApp")"
      run=$(fresh "$scene" "$who")
      record "${scene}_offscreen" "$round" "$who" \
        "$("${offscreen[@]}" ZAVREN_REPORT_FRAMES=1 python3 "$here/bench.py" saves "$run" "$run/ZavrenApp")"
    done
  done
done

wanted startup && echo "start-up: $warmups warm-ups, then $pairs interleaved pairs" >&2
wanted startup && for round in $(seq $((warmups + pairs))); do
  label=$((round - warmups))
  [ "$label" -ge 1 ] || label=warmup
  for who in "${players[@]}"; do
    run=$(fresh startup "$who")
    result=$("${offscreen[@]}" python3 "$here/bench.py" startup "$run" "$run/ZavrenApp")
    [ "$label" = warmup ] || record startup "$label" "$who" "$result"
    if [ "$who" = new ]; then
      result=$("${offscreen[@]}" python3 "$here/bench.py" startup "$work" "$work/floor")
      [ "$label" = warmup ] || record startup "$label" floor "$result"
    fi
  done
done

echo "load at the end $(cut -d' ' -f1-3 /proc/loadavg)" >&2
python3 "$here/bench.py" summary "$figures"
