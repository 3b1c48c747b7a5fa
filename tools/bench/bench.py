#!/usr/bin/env python3
"""The measuring half of the benchmark script run.sh: writes the scene games and times single runs.

  bench.py scenes DIR SAMPLE_GAME FONT        write the five scene games into DIR
  bench.py frames DIR EXE MARKER SETTLE SECS   CPU and presented frames of a running player
  bench.py frames-beside-floor DIR EXE MARKER SETTLE SECS ROUNDS FLOOR...
                                               the same, in rounds with the floor command between
                                               them while the player is stopped
  bench.py skip DIR EXE LINES                  ms per line while the player skips read text
  bench.py startup DIR CMD...                  whole-process wall time and peak RSS of a command
  bench.py movie DIR EXE                       the longest time between presented frames from the
                                               first one until the sample's opening clip has ended
  bench.py saves DIR EXE                       the longest time between presented frames around each
                                               of the ten quick saves (or marks of them) of a saves
                                               scene, their median and largest
  bench.py floor-sprites CMD...                the CPU per frame that sprites_floor prints
  bench.py summary FILE                        min / median / max of the figures run.sh collected

Each measuring command prints one line of key=value pairs. The player numbers its presented frames
on standard output when ZAVREN_REPORT_FRAMES is set; CPU is the whole process's (every thread),
from /proc/<pid>/stat.
"""
import ctypes
import os
import re
import shutil
import signal
import statistics
import struct
import subprocess
import sys
import threading
import time
import zlib

W, H, S = 1280, 720, 64
SPRITES = 1000
STILL_SPRITES, STILL_MOVING = 10000, 10
SKIP_LINES = 2000
CLOCK_TICK = os.sysconf("SC_CLK_TCK")
SPRITES_MARKER = "bench: sprites moving"
STILL_MARKER = "bench: still sprites"
# The sample logs this on the line after its opening clip's "wait movieFin".
MOVIE_END_MARKER = "the sample game has started"
SAVES = 10
SAVE_MARKER = "bench: save now"
SAVES_END_MARKER = "bench: saves done"

SETTINGS = ('<?xml version="1.0" encoding="UTF-8"?>\n<BrindleNovel>\n'
            '  <Settings InitialScript="start.txt" CommandFile="commands.xml" lang="eng" Width="{w}" Height="{h}" />\n'
            '  <GameSettings />\n</BrindleNovel>\n')


# ---- Scenes ----

def png(width, height, rgba):
    """An RGBA8 PNG from rows of bytes."""
    raw = b"".join(b"\0" + rgba[y * width * 4:(y + 1) * width * 4] for y in range(height))

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
            + chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def sprite_pixels():
    """The texture of sprites_floor.c: a disc of radius 30 with a colour gradient, clear outside."""
    out = bytearray()
    for y in range(S):
        for x in range(S):
            dx, dy = x - 31.5, y - 31.5
            inside = dx * dx + dy * dy < 30.0 * 30.0
            out += bytes((4 * x, 4 * y, 200, 255)) if inside else bytes(4)
    return bytes(out)


def sprite_places(count=SPRITES):
    """The start corners of sprites_floor.c: the C library's rand() after srand(1)."""
    libc = ctypes.CDLL(None)
    libc.srand(1)
    places = []
    for _ in range(count):
        x = libc.rand() % (W - S - 40)
        y = libc.rand() % (H - S - 30)
        places.append((x, y))
    return places


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb" if isinstance(data, bytes) else "w") as out:
        out.write(data)


def base_game(root, commands, font):
    write(os.path.join(root, "Config/settings.xml"), SETTINGS.format(w=W, h=H))
    shutil.copy(commands, os.path.join(root, "Config/commands.xml"))
    if font:
        write(os.path.join(root, "Data/Fonts/DejaVuSans.ttf"), open(font, "rb").read())


def skip_prelude():
    return ["textbox msg 40 520 81 1200 180 DejaVuSans.ttf 32",
            "useTextbox msg",
            'SystemLog "bench: skip start"',
            "systemvar vn_sysTextSkipOn = true"]


def make_scenes(out, sample, font):
    commands = os.path.join(sample, "Config/commands.xml")

    # (a) 1000 sprites moving back and forth by (40, 30) px, 1 s each way, as sprites_floor does.
    root = os.path.join(out, "sprites")
    base_game(root, commands, None)
    write(os.path.join(root, "Data/Images/spr64.png"), png(S, S, sprite_pixels()))
    places = sprite_places()
    # Unrendered while they are made: the parser yields at every due frame, and 1000 lines drawn
    # a few at a time would take long. One relative move then starts them all together.
    lines = ["allowRender false"]
    lines += [f"cg spr{i} spr64.png {x} {y} 10" for i, (x, y) in enumerate(places)]
    lines += ["loop 2 move2 spr.* 40 30 1000 a1", "allowRender true", f'SystemLog "{SPRITES_MARKER}"',
              "wait 3600000"]
    write(os.path.join(root, "Data/Scripts/start.txt"), "\n".join(lines) + "\n")

    # (e) 10,000 sprites at the places sprites_floor gives 10,000 quads, of which the last 10 move as
    # in (a) and the others stay still: the per-frame cost of objects that did not change.
    root = os.path.join(out, "still")
    base_game(root, commands, None)
    write(os.path.join(root, "Data/Images/spr64.png"), png(S, S, sprite_pixels()))
    places = sprite_places(STILL_SPRITES)
    moving = len(places) - STILL_MOVING
    lines = ["allowRender false"]
    lines += [f"cg {'mv' if i >= moving else 'st'}{i} spr64.png {x} {y} 10" for i, (x, y) in enumerate(places)]
    lines += ["loop 2 move2 mv.* 40 30 1000 a1", "allowRender true", f'SystemLog "{STILL_MARKER}"',
              "wait 3600000"]
    write(os.path.join(root, "Data/Scripts/start.txt"), "\n".join(lines) + "\n")

    # (b) 2,000 text lines, all marked read in the global data, skipped up to the unread line after
    # them, where skipping ends.
    root = os.path.join(out, "skip")
    base_game(root, commands, font)
    prelude = skip_prelude()
    # Each line waits for the reader (\w), as the sample's does.
    lines = prelude + [f'"Line {n}: a sentence of ordinary length, as a story would show it in its box.\\w'
                       for n in range(1, SKIP_LINES + 1)]
    lines += ['"The end: an unread line.\\w']
    write(os.path.join(root, "Data/Scripts/start.txt"), "\n".join(lines) + "\n")
    # Plain global data: a developer settings file is there.
    write(os.path.join(root, "Config/settings_dev.xml"), '<?xml version="1.0"?>\n<BrindleNovel />\n')
    first = len(prelude) + 1
    write(os.path.join(root, "SaveData/global0.xml"),
          '<?xml version="1.0"?>\n<ReadTracker><Script name="/scripts/start.txt">'
          f'<start-end start="{first}" end="{first + SKIP_LINES}"/></Script></ReadTracker>\n')

    # (c) The sample game, which ends waiting for a click.
    root = os.path.join(out, "rest")
    shutil.copytree(sample, root)
    write(os.path.join(root, "Data/Fonts/DejaVuSans.ttf"), open(font, "rb").read())

    # (f) The sample's room, its dust drifting, with ten quick saves of its picture a second apart;
    # (g) the same with only the marks where the saves would be.
    room = []
    with open(os.path.join(sample, "Data/Scripts/start.txt")) as script:
        lines = script.read().splitlines()
    room = lines[lines.index("bg back room.png"):lines.index("tileMoveX cat 11") + 1]
    for name, save in (("saves", ["quickSave 320 180"]), ("nosaves", [])):
        root = os.path.join(out, name)
        shutil.copytree(sample, root)
        write(os.path.join(root, "Data/Fonts/DejaVuSans.ttf"), open(font, "rb").read())
        body = room + ["wait 2000"]
        for _ in range(SAVES):
            body += ["wait 1000", f'SystemLog "{SAVE_MARKER}"'] + save
        body += ["wait 1000", f'SystemLog "{SAVES_END_MARKER}"', "wait 3600000"]
        write(os.path.join(root, "Data/Scripts/start.txt"), "\n".join(body) + "\n")

    # (d) Start-up: a frame's wait, then the end.
    root = os.path.join(out, "startup")
    base_game(root, commands, None)
    write(os.path.join(root, "Data/Scripts/start.txt"), "wait 1\nendGame\n")


# ---- Runs ----

def spawn(cwd, argv):
    out = open(os.path.join(cwd, "bench-stdout.txt"), "w")
    err = open(os.path.join(cwd, "bench-stderr.txt"), "w")
    return subprocess.Popen(argv, cwd=cwd, stdout=out, stderr=err, stdin=subprocess.DEVNULL)


def cpu_seconds(pid):
    with open(f"/proc/{pid}/stat") as stat:
        fields = stat.read().rsplit(")", 1)[1].split()
    # utime and stime, fields 14 and 15 of the line (11 and 12 after the name).
    return (int(fields[11]) + int(fields[12])) / CLOCK_TICK


def frames_presented(cwd):
    with open(os.path.join(cwd, "bench-stdout.txt"), "rb") as out:
        found = re.findall(rb"^presented frame (\d+)$", out.read(), re.M)
    return int(found[-1]) if found else 0


def wait_for_log(proc, cwd, marker, timeout):
    """The time the marker appeared in the player's log; fails when the player ended or time ran out.
    Read from standard error, where the player echoes every log entry as it is written, also those
    that its log file leaves out while text is skipped."""
    path = os.path.join(cwd, "bench-stderr.txt")
    end = time.monotonic() + timeout
    offset, tail = 0, b""
    needle = marker.encode()
    while time.monotonic() < end:
        try:
            with open(path, "rb") as log:
                log.seek(offset)
                data = log.read()
        except FileNotFoundError:
            data = b""
        if data:
            offset += len(data)
            tail = tail[-len(needle):] + data
            if needle in tail:
                return time.monotonic()
        if proc.poll() is not None:
            fail(f"the player ended (code {proc.returncode}) before logging '{marker}'", cwd)
        time.sleep(0.005)
    fail(f"no '{marker}' in the log within {timeout} s", cwd)


def stop(proc):
    if proc.poll() is None:
        proc.send_signal(signal.SIGTERM)
        try:
            proc.wait(10)
        except subprocess.TimeoutExpired:
            proc.kill()
            proc.wait()


def fail(text, cwd):
    sys.stderr.write(f"bench.py: {text} (run folder {cwd})\n")
    sys.exit(1)


def run_frames(cwd, exe, marker, settle, seconds):
    proc = spawn(cwd, [exe])
    try:
        wait_for_log(proc, cwd, marker, 120)
        time.sleep(settle)
        t0, c0, f0 = time.monotonic(), cpu_seconds(proc.pid), frames_presented(cwd)
        time.sleep(seconds)
        t1, c1, f1 = time.monotonic(), cpu_seconds(proc.pid), frames_presented(cwd)
    finally:
        stop(proc)
    if frames_presented(cwd) == 0 and marker in (SPRITES_MARKER, STILL_MARKER):
        fail("the player printed no presented frames: it needs ZAVREN_REPORT_FRAMES support", cwd)
    frames = f1 - f0
    cpu_ms_per_frame = 1000.0 * (c1 - c0) / frames if frames else float("inf")
    print(f"cpu_ms_per_frame={cpu_ms_per_frame:.3f} cores={(c1 - c0) / (t1 - t0):.3f} "
          f"fps={frames / (t1 - t0):.2f} frames={frames}")


def run_frames_beside_floor(cwd, exe, marker, settle, seconds, rounds, floor):
    """Rounds of the player's frames and the floor's, interleaved within one run of the player, which
    is stopped while the floor runs: for a scene that takes the player long to build."""
    proc = spawn(cwd, [exe])
    try:
        wait_for_log(proc, cwd, marker, 1800)
        for rnd in range(1, rounds + 1):
            time.sleep(settle)
            t0, c0, f0 = time.monotonic(), cpu_seconds(proc.pid), frames_presented(cwd)
            time.sleep(seconds)
            t1, c1, f1 = time.monotonic(), cpu_seconds(proc.pid), frames_presented(cwd)
            frames = f1 - f0
            cpu_ms_per_frame = 1000.0 * (c1 - c0) / frames if frames else float("inf")
            print(f"{rnd} player cpu_ms_per_frame={cpu_ms_per_frame:.3f} cores={(c1 - c0) / (t1 - t0):.3f} "
                  f"fps={frames / (t1 - t0):.2f} frames={frames}", flush=True)
            proc.send_signal(signal.SIGSTOP)
            try:
                out = subprocess.run(floor, capture_output=True, text=True, check=True).stdout
            finally:
                proc.send_signal(signal.SIGCONT)
            found = re.search(r"cpu_ms_per_frame=([\d.]+)", out)
            fps = re.search(r"fps=([\d.]+)", out)
            if not found:
                fail(f"no figure from {floor[0]}: {out}", cwd)
            print(f"{rnd} floor cpu_ms_per_frame={found.group(1)} fps={fps.group(1)}", flush=True)
    finally:
        stop(proc)


def run_skip(cwd, exe, lines):
    proc = spawn(cwd, [exe])
    try:
        start = wait_for_log(proc, cwd, "bench: skip start", 120)
        # Skipping ends at the first unread line, after the last read one, and the engine says so.
        # A line that is not skipped waits for a click that never comes, and the wait runs out.
        end = wait_for_log(proc, cwd, "skip fin. out of range", 600)
    finally:
        stop(proc)
    print(f"ms_per_line={1000.0 * (end - start) / lines:.3f} seconds={end - start:.3f}")


def run_startup(cwd, argv):
    start = time.monotonic()
    proc = spawn(cwd, argv)
    while True:
        pid, status, usage = os.wait4(proc.pid, os.WNOHANG)
        if pid:
            break
        if time.monotonic() - start > 60:
            stop(proc)
            fail(f"{argv[0]} still running after 60 s", cwd)
        time.sleep(0.001)
    seconds = time.monotonic() - start
    proc.returncode = os.waitstatus_to_exitcode(status)
    if proc.returncode != 0:
        fail(f"{argv[0]} exited with {proc.returncode}", cwd)
    print(f"ms={1000.0 * seconds:.1f} rss_mb={usage.ru_maxrss / 1024.0:.1f}")


def run_movie(cwd, exe):
    """Times each presented frame as its line arrives on a pipe: the frame report carries no clock.
    Every frame until the clip's first picture shows nothing new and is not presented, so the gap
    before that picture is the time the clip took to open."""
    err = open(os.path.join(cwd, "bench-stderr.txt"), "w")
    start = time.monotonic()
    proc = subprocess.Popen([exe], cwd=cwd, stdout=subprocess.PIPE, stderr=err, stdin=subprocess.DEVNULL)
    stamps = []

    def read_frames():
        with open(os.path.join(cwd, "bench-stdout.txt"), "wb") as out:
            for line in proc.stdout:
                if line.startswith(b"presented frame "):
                    stamps.append(time.monotonic())
                out.write(line)

    reader = threading.Thread(target=read_frames, daemon=True)
    reader.start()
    try:
        end = wait_for_log(proc, cwd, MOVIE_END_MARKER, 120)
    finally:
        stop(proc)
        reader.join(10)
    shown = [t for t in stamps if t <= end]
    if len(shown) < 2:
        fail("fewer than two presented frames before the clip ended: it needs ZAVREN_REPORT_FRAMES support", cwd)
    gaps = [b - a for a, b in zip(shown, shown[1:])]
    longest = max(range(len(gaps)), key=gaps.__getitem__)
    # What the player does before its first frame (a game with movies prepares their drawing then)
    # is start-up, not a gap.
    print(f"longest_gap_ms={1000.0 * gaps[longest]:.1f} opening_gap_ms={1000.0 * gaps[0]:.1f} "
          f"first_frame_ms={1000.0 * (shown[0] - start):.1f} longest_after_frame={longest + 1} frames={len(shown)}")


def run_saves(cwd, exe):
    """Stamps each presented frame (standard output) and each save mark (the log on standard error) as
    its line arrives; around a mark, the longest gap is that of the frames on either side of the save
    and the frames just after it."""
    start = time.monotonic()
    proc = subprocess.Popen([exe], cwd=cwd, stdout=subprocess.PIPE, stderr=subprocess.PIPE, stdin=subprocess.DEVNULL)
    frames, marks, ended = [], [], threading.Event()

    def read_frames():
        for line in proc.stdout:
            if line.startswith(b"presented frame "):
                frames.append(time.monotonic())

    def read_log():
        with open(os.path.join(cwd, "bench-stderr.txt"), "wb") as out:
            for line in proc.stderr:
                # The logged line itself, not the dumps of the script line that name it.
                if line.strip() == SAVE_MARKER.encode():
                    marks.append(time.monotonic())
                if line.strip() == SAVES_END_MARKER.encode():
                    ended.set()
                out.write(line)

    readers = [threading.Thread(target=read_frames, daemon=True), threading.Thread(target=read_log, daemon=True)]
    for reader in readers:
        reader.start()
    try:
        if not ended.wait(120):
            fail(f"no '{SAVES_END_MARKER}' within 120 s", cwd)
    finally:
        stop(proc)
        for reader in readers:
            reader.join(10)
    if len(marks) != SAVES or len(frames) < 2:
        fail(f"{len(marks)} save marks and {len(frames)} presented frames: it needs ZAVREN_REPORT_FRAMES support", cwd)
    gaps = []
    for mark in marks:
        around = [b - a for a, b in zip(frames, frames[1:]) if b > mark and a < mark + 0.5]
        gaps.append(1000.0 * max(around) if around else float("inf"))
    print(f"median_gap_ms={statistics.median(gaps):.1f} longest_gap_ms={max(gaps):.1f} "
          f"shortest_gap_ms={min(gaps):.1f} seconds={time.monotonic() - start:.1f}")


def run_floor_sprites(argv):
    out = subprocess.run(argv, capture_output=True, text=True, check=True).stdout
    found = re.search(r"cpu_ms_per_frame=([\d.]+)", out)
    fps = re.search(r"fps=([\d.]+)", out)
    if not found:
        sys.exit(f"bench.py: no figure from {argv[0]}: {out}")
    print(f"cpu_ms_per_frame={found.group(1)} fps={fps.group(1)} renderer={out.split()[0].split('=', 1)[1]}")


# ---- Summary ----

def summary(path):
    """Lines "FIGURE ROUND WHO key=value ..." into min / median / max per figure, per player and ratio."""
    values = {}
    order = []
    for line in open(path):
        parts = line.split()
        if len(parts) < 4:
            continue
        figure, rnd, who = parts[0], parts[1], parts[2]
        for pair in parts[3:]:
            key, _, value = pair.partition("=")
            try:
                number = float(value)
            except ValueError:
                continue
            name = (figure, key)
            if name not in values:
                values[name] = {}
                order.append(name)
            values[name].setdefault(who, {})[rnd] = number

    def mmm(numbers):
        numbers = sorted(numbers)
        # A ratio over rounds whose divisor was 0 (no frames at rest, for both players) has none.
        if not numbers:
            return "none"
        return f"{numbers[0]:.4g} / {statistics.median(numbers):.4g} / {numbers[-1]:.4g}"

    def ratios(a, b):
        rounds = sorted(set(a) & set(b))
        return [a[r] / b[r] for r in rounds if b[r]]

    titles = {
        ("sprites", "cpu_ms_per_frame"): "1000 moving sprites, Xvfb: CPU ms per presented frame",
        ("sprites", "fps"): "1000 moving sprites, Xvfb: frames per second",
        ("still", "cpu_ms_per_frame"): f"{STILL_SPRITES} sprites, {STILL_MOVING} of them moving, Xvfb: CPU ms per presented frame",
        ("still", "fps"): f"{STILL_SPRITES} sprites, {STILL_MOVING} of them moving, Xvfb: frames per second",
        ("skip", "ms_per_line"): f"skipping {SKIP_LINES} read lines, Xvfb: ms per line",
        ("rest", "cores"): "sample scene at rest, Xvfb: CPU cores over 10 s",
        ("rest", "fps"): "sample scene at rest, Xvfb: frames presented per second",
        ("movie", "cold_longest_gap_ms"): "sample's opening clip, Xvfb, no shader cache: longest ms between presented frames",
        ("movie", "cold_opening_gap_ms"): "sample's opening clip, Xvfb, no shader cache: ms from the first frame to its first picture",
        ("movie", "cold_first_frame_ms"): "sample's opening clip, Xvfb, no shader cache: ms from the start to the first frame",
        ("movie", "warm_longest_gap_ms"): "sample's opening clip, Xvfb, shader cache warm: longest ms between presented frames",
        ("movie", "warm_opening_gap_ms"): "sample's opening clip, Xvfb, shader cache warm: ms from the first frame to its first picture",
        ("movie", "warm_first_frame_ms"): "sample's opening clip, Xvfb, shader cache warm: ms from the start to the first frame",
        ("saves_x11", "median_gap_ms"): "ten quick saves (320 x 180) in the dusty room, Xvfb: median over the saves of the longest ms between presented frames around each",
        ("nosaves_x11", "median_gap_ms"): "the same room without the saves, Xvfb: median of the longest ms between presented frames around each mark",
        ("saves_offscreen", "median_gap_ms"): "ten quick saves (320 x 180) in the dusty room, offscreen: median over the saves of the longest ms between presented frames around each",
        ("nosaves_offscreen", "median_gap_ms"): "the same room without the saves, offscreen: median of the longest ms between presented frames around each mark",
        ("startup", "ms"): "start-up game (wait 1, endGame), offscreen: whole process ms",
        ("startup", "rss_mb"): "start-up game, offscreen: peak resident MB",
    }
    # The figures that have a reference program to divide by.
    floors = {("sprites", "cpu_ms_per_frame"): "sprites_floor", ("still", "cpu_ms_per_frame"): "sprites_floor",
              ("startup", "ms"): "floor",
              ("startup", "rss_mb"): "floor"}
    print("figure: min / median / max over the rounds")
    for name in order:
        if name not in titles:
            continue
        by = values[name]
        print(f"\n{titles[name]}")
        for who in ("new", "old", "sprites_floor", "floor"):
            if who in by:
                print(f"  {who:14} {mmm(by[who].values())}")
        floor = floors.get(name)
        for who in ("new", "old"):
            if who in by and floor in by:
                print(f"  {who + ' / ' + floor:22} {mmm(ratios(by[who], by[floor]))}")
        if "new" in by and "old" in by:
            print(f"  {'new / old':22} {mmm(ratios(by['new'], by['old']))}")


def main():
    if len(sys.argv) < 2:
        sys.exit(__doc__)
    command, args = sys.argv[1], sys.argv[2:]
    if command == "scenes":
        make_scenes(*args)
    elif command == "frames":
        run_frames(args[0], args[1], args[2], float(args[3]), float(args[4]))
    elif command == "frames-beside-floor":
        run_frames_beside_floor(args[0], args[1], args[2], float(args[3]), float(args[4]), int(args[5]), args[6:])
    elif command == "skip":
        run_skip(args[0], args[1], int(args[2]))
    elif command == "startup":
        run_startup(args[0], args[1:])
    elif command == "movie":
        run_movie(args[0], args[1])
    elif command == "saves":
        run_saves(args[0], args[1])
    elif command == "floor-sprites":
        run_floor_sprites(args)
    elif command == "summary":
        summary(args[0])
    else:
        sys.exit(__doc__)


if __name__ == "__main__":
    main()
