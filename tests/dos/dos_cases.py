#!/usr/bin/env python3
"""The DOS program against the host program, case by case, byte for byte.

Each case is a board (the files of a fresh directory), a pinned tick and a screen width. The
host program runs it under faketime; the DOS program runs it in one DOSBox session through
DOSCASE.EXE, which pins the BIOS tick count and records the screen and the exit status. The
display files, the screen's 25 rows and the exit status must agree. The host's console lines
become screen rows by the console's own rules: a line break moves to column 1 of the next
row, a full row wraps, and the text window of rows 1 to 24 scrolls.

    dos_cases.py HOST_PROGRAM DOS_BUILD_DIR WORK_DIR [MEASURING_BUILD_DIR]

With a measuring build (QUORLITH_DOS_MEASURE), its deepest stack, its free store's peak, the
most memory its lines held at once and the conventional memory that makes in all are printed
for the example board and for four lines of the longest length held at once.

Prints one line a case and "N passed, N failed"; exits 1 when any case failed.
"""

import os
import shutil
import subprocess
import sys
import time

CR_LF = b"\r\n"
SCREEN_ROWS = 25
WINDOW_ROWS = 24
TIMER_HZ = 1193180
TIMER_DIVISOR = 65536
WORKED_TICKS = [0, 1, 18, 1000, 786432, 1573039]
MAX_LINE_LENGTH = 32750
RECORDS = {"SCREEN.TXT", "STATUS.TXT", "MEASURE.TXT"}
# The hosts' runs take turns by a lock file beside the screens; a DOS run has no such file
# (docs/dos.md, "What DOS does not give"), so the host's has no counterpart to compare.
HOST_LOCK_FILE = "quorlith.lck"


def dos_lines(*lines):
    return b"".join(line + CR_LF for line in lines)


def example_board(root):
    board = {}
    for name in ("vpq.txt", "fortunes.dat", "info.bbs"):
        with open(os.path.join(root, "examples", "bbs", name), "rb") as f:
            board[name] = f.read()
    return board


def with_run_mode(board, mode):
    changed = dict(board)
    rest = board["vpq.txt"].split(CR_LF, 1)[1]
    changed["vpq.txt"] = mode + CR_LF + rest
    return changed


def fortunes(count, *entries):
    lines = [count]
    for entry in entries:
        lines.append(b"*")
        lines.extend(entry)
    lines.append(b"*")
    return dos_lines(*lines)


def cases(root):
    example = example_board(root)
    header = example["vpq.txt"]
    table = []
    for tick in WORKED_TICKS:
        table.append(("example board at tick %d" % tick, example, tick, 80))
    for mode in (b"1", b"2", b"3", b"4", b"5", b"6", b"7", b"0", b"2.5", b"-1", b"&H3", b"1e39"):
        table.append(("run mode " + mode.decode(), with_run_mode(example, mode), 1000, 80))
    missing_template = dict(with_run_mode(example, b"4"))
    del missing_template["info.bbs"]
    table.append(("banner without its template", missing_template, 1000, 80))
    no_fortunes = dict(example)
    del no_fortunes["fortunes.dat"]
    table.append(("no fortune file", no_fortunes, 18, 80))
    table.append(("no configuration file", {"fortunes.dat": example["fortunes.dat"]}, 18, 80))
    table.append(("empty fortune file", dict(example, **{"fortunes.dat": b""}), 18, 80))
    table.append(("count too large", dict(example, **{"fortunes.dat": fortunes(b"1e39", [b"x"])}),
                  18, 80))
    far_past = fortunes(b"1000000", [b"one"], [b"two"], [b"three"])
    table.append(("count far past the entries", dict(example, **{"fortunes.dat": far_past}),
                  786432, 80))
    for count in (b"0", b"-5", b"2.5"):
        board = dict(example, **{"fortunes.dat": fortunes(count, [b"#", b"a"], [b"#", b"b"],
                                                          [b"#", b"c"])})
        table.append(("count " + count.decode(), board, 1573039, 80))
    # A CR as the last byte of the first read block and its LF as the first of the next.
    first = b"2\r\n*\r\n#\r\n"
    padded = first + b"x" * (127 - len(first)) + b"\r\n" + b"after\r\n*\r\n#\r\nlast\r\n*\r\n"
    table.append(("CR at offset 127, LF at 128", dict(example, **{"fortunes.dat": padded}), 1, 80))
    stopped = b"2\r\n*\r\n#\r\nbefore\x1aafter\r\n*\r\n#\r\nnever\r\n*\r\n"
    table.append(("0x1A ends the file", dict(example, **{"fortunes.dat": stopped}), 1, 80))
    lf_only = b"1\n*\n#\nline\n*\n" + b"z" * 180
    table.append(("LF-only line ends", dict(example, **{"fortunes.dat": lf_only}), 1000, 80))
    wide = fortunes(b"1", [b"#", b"w" * 300], [b"#", b"x"])
    table.append(("a line of 300 bytes", dict(example, **{"fortunes.dat": wide}), 0, 80))
    table.append(("40 columns", example, 1000, 40))
    long_banner = dict(with_run_mode(example, b"9"))
    table.append(("40 columns with the configuration message", long_banner, 1000, 40))
    assert header
    return [{"name": n, "board": b, "tick": t, "width": w} for n, b, t, w in table] + [
        # DOS 2 has no extended error codes, TRUENAME or sharing modes: the same screens.
        {"name": "DOS 2", "board": example, "tick": 1000, "width": 80,
         "before": [b"VER SET 2 0"], "after": [b"VER SET 5 0"]},
        {"name": "DOS 2, no fortune file", "board": no_fortunes, "tick": 1000, "width": 80,
         "before": [b"VER SET 2 0"], "after": [b"VER SET 5 0"]},
        # Too little memory is refused on standard output, here the screen, before the banner.
        {"name": "too little memory", "board": example, "tick": 1000, "width": 80,
         "hold": 60, "expected": ({}, screen_of(b"Program too big", 80), 1)},
    ] + longest_line_cases(example)


def longest_lines(example, mode, entry_length=MAX_LINE_LENGTH, numbers=MAX_LINE_LENGTH):
    """A board whose header, frame, template and entry lines are all of the longest length,
    so that the banner holds four at once, and whose run mode and count lines are padded to
    `numbers` bytes, which the number rules read to their end."""
    board = dict(example)
    board["vpq.txt"] = dos_lines(b" " * (numbers - len(mode)) + mode,
                                 b"h" * MAX_LINE_LENGTH, b"f" * MAX_LINE_LENGTH)
    board["info.bbs"] = dos_lines(b"t" * MAX_LINE_LENGTH, b"t", b"*")
    board["fortunes.dat"] = dos_lines(b"0" * (numbers - 1) + b"1", b"*", b"#",
                                      b"e" * entry_length, b"e", b"*")
    return board


def longest_line_cases(example):
    cases = [
        {"name": "lines of %d bytes, four held at once" % MAX_LINE_LENGTH,
         "board": longest_lines(example, b"1"), "tick": 1000, "width": 80},
        {"name": "a line of %d bytes ends with error 15" % (MAX_LINE_LENGTH + 1),
         "board": longest_lines(example, b"1", MAX_LINE_LENGTH + 1), "tick": 1000, "width": 80},
    ]
    # Too little memory outside the program for a line: error 7 at the read or the copy that
    # needed it, in the plain generator (stage 3), with the lines written before it kept.
    for name, spare, location, kept in (
            ("the header's read", 16, 312, 0),
            ("the frame's copy", 48, 314, 1)):
        cases.append({"name": "no memory for %s ends with error 7 there" % name,
                      "board": longest_lines(example, b"3", numbers=1), "tick": 1000,
                      "width": 80, "spare": spare,
                      "shortage": (b"%d" % location, "cookie.asc", kept)})
    return cases


def seconds_of_tick(tick):
    # The middle of the tick, so the host's rounding of the time cannot reach a neighbour.
    seconds = (tick + 0.5) * TIMER_DIVISOR / TIMER_HZ
    whole = int(seconds)
    micro = int(round((seconds - whole) * 1e6))
    return "2026-12-22 %02d:%02d:%02d.%06d" % (whole // 3600, whole // 60 % 60, whole % 60, micro)


def write_board(directory, board):
    os.makedirs(directory)
    for name, content in board.items():
        with open(os.path.join(directory, name), "wb") as f:
            f.write(content)


def screen_of(console, width):
    rows = [[" "] * width for _ in range(SCREEN_ROWS)]
    row = column = 0

    def next_row():
        nonlocal row, column
        column = 0
        if row < WINDOW_ROWS - 1:
            row += 1
        else:
            del rows[0]
            rows.insert(WINDOW_ROWS - 1, [" "] * width)

    for byte in console:
        if byte == 0x0A:
            next_row()
            continue
        rows[row][column] = chr(byte)
        column += 1
        if column == width:
            next_row()
    return "".join("".join(r).rstrip(" ") + "\r\n" for r in rows).encode("latin-1")


def run_host_program(program, directory, tick):
    environment = dict(os.environ, TZ="UTC")
    return subprocess.run(["faketime", "-f", seconds_of_tick(tick), program], cwd=directory,
                          env=environment, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                          timeout=60, check=False)


def run_host(program, directory, tick, width):
    result = run_host_program(program, directory, tick)
    return screen_of(result.stderr, width), result.returncode


def run_host_console(program, directory, tick):
    return run_host_program(program, directory, tick).stderr


def files_of(directory):
    found = {}
    for name in os.listdir(directory):
        if name.upper() in RECORDS or name == HOST_LOCK_FILE:
            continue
        with open(os.path.join(directory, name), "rb") as f:
            found[name.lower()] = f.read()
    return found


def run_dosbox(work, batch_lines):
    with open(os.path.join(work, "RUNALL.BAT"), "wb") as f:
        f.write(dos_lines(b"@ECHO OFF", *batch_lines, b"EXIT"))
    config = os.path.join(work, "dosbox.conf")
    with open(config, "w") as f:
        f.write("[sdl]\noutput=surface\n[cpu]\ncore=normal\ncycles=max\n[mixer]\nnosound=true\n"
                "[speaker]\npcspeaker=false\n[dos]\nxms=false\nems=false\numb=false\n")
    environment = dict(os.environ, SDL_VIDEODRIVER="dummy", SDL_AUDIODRIVER="dummy")
    started = time.monotonic()
    subprocess.run(["dosbox", "-conf", config, "-c", "mount c " + work, "-c", "c:",
                    "-c", "RUNALL.BAT"], env=environment, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL, timeout=600, check=False)
    return time.monotonic() - started


def main():
    host_program, dos_build, work = sys.argv[1:4]
    measuring = sys.argv[4] if len(sys.argv) > 4 else None
    root = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    shutil.copy(os.path.join(dos_build, "quorlith.exe"), os.path.join(work, "QUORLITH.EXE"))
    shutil.copy(os.path.join(dos_build, "doscase.exe"), os.path.join(work, "DOSCASE.EXE"))
    table = cases(root)
    expected = []
    batch = []
    for number, case in enumerate(table, 1):
        case_dir = "C%03d" % number
        if "expected" in case:
            files, screen, status = case["expected"]
        elif "shortage" in case:
            location, display, kept = case["shortage"]
            host_dir = os.path.join(work, "host", case_dir)
            write_board(host_dir, case["board"])
            console = run_host_console(host_program, host_dir, case["tick"])
            screen = screen_of(console + b"\nError 7 at pgm-ctr: " + location, case["width"])
            status = 1
            lines = files_of(host_dir)[display].split(CR_LF)
            files = {display: b"".join(line + CR_LF for line in lines[:kept])}
        else:
            host_dir = os.path.join(work, "host", case_dir)
            write_board(host_dir, case["board"])
            screen, status = run_host(host_program, host_dir, case["tick"], case["width"])
            files = files_of(host_dir)
        expected.append((case["name"], files, screen, status))
        write_board(os.path.join(work, case_dir), case["board"])
        hold = b"/K %d " % case["hold"] if "hold" in case else b""
        if "spare" in case:
            # The memory the program's block takes, and `spare` KiB beside it for the lines.
            program = (program_memory(os.path.join(dos_build, "quorlith.exe")) + 1023) // 1024
            hold = b"/K %d " % (program + case["spare"])
        batch += case.get("before", []) + [
            b"CD \\" + case_dir.encode(),
            b"\\DOSCASE.EXE %s%d %d \\QUORLITH.EXE" % (hold, case["tick"], case["width"]),
            b"CD \\"] + case.get("after", [])
    # Standard output captures nothing of a run: the console is the screen.
    write_board(os.path.join(work, "REDIR"), example_board(root))
    batch += [b"CD \\REDIR", b"\\QUORLITH.EXE > OUT.TXT", b"CD \\"]
    # DOS 1 is refused on standard output; the program ends through int 20h.
    write_board(os.path.join(work, "DOS1"), example_board(root))
    batch += [b"CD \\DOS1", b"VER SET 1 0", b"\\QUORLITH.EXE > OUT.TXT", b"VER SET 5 0",
              b"CD \\"]
    measures = []
    if measuring:
        shutil.copy(os.path.join(measuring, "quorlith.exe"), os.path.join(work, "MEASURE.EXE"))
        for number, (name, board) in enumerate(
                [("the example board, run mode 1", example_board(root)),
                 ("four lines of %d bytes in the banner" % MAX_LINE_LENGTH,
                  longest_lines(example_board(root), b"4"))], 1):
            write_board(os.path.join(work, "M%d" % number), board)
            batch += [b"CD \\M%d" % number, b"\\DOSCASE.EXE /M 1000 80 \\MEASURE.EXE", b"CD \\"]
            measures.append((name, os.path.join(work, "M%d" % number)))
    seconds = run_dosbox(work, batch)

    passed = failed = 0
    for number, (name, files, screen, status) in enumerate(expected, 1):
        case_dir = os.path.join(work, "C%03d" % number)
        problems = []
        got_files = files_of(case_dir)
        for file_name in sorted(set(files) | set(got_files)):
            if file_name not in board_names(table[number - 1]["board"]) and \
                    files.get(file_name) != got_files.get(file_name):
                problems.append("file %s differs" % file_name)
        got_screen = read_or_none(os.path.join(case_dir, "SCREEN.TXT"))
        if got_screen != screen:
            problems.append("screen differs:\n%s\nexpected:\n%s" % (got_screen, screen))
        got_status = read_or_none(os.path.join(case_dir, "STATUS.TXT"))
        if got_status != str(status).encode():
            problems.append("exit status %s, expected %d" % (got_status, status))
        if problems:
            failed += 1
            print("FAIL %s: %s" % (name, "; ".join(problems)))
        else:
            passed += 1
            print("ok   %s" % name)
    redirected = read_or_none(os.path.join(work, "REDIR", "OUT.TXT"))
    if redirected == b"":
        passed += 1
        print("ok   a redirect of standard output captures nothing")
    else:
        failed += 1
        print("FAIL a redirect of standard output captured %r" % redirected)
    dos_1 = read_or_none(os.path.join(work, "DOS1", "OUT.TXT"))
    written = set(files_of(os.path.join(work, "DOS1"))) - board_names(example_board(root))
    if dos_1 == b"Requires DOS 2/3.XX" and written == {"out.txt"}:
        passed += 1
        print("ok   DOS 1 is refused and nothing is written")
    else:
        failed += 1
        print("FAIL DOS 1: %r, files %s" % (dos_1, sorted(written)))
    for name, directory in measures:
        status = read_or_none(os.path.join(directory, "STATUS.TXT"))
        figures = read_or_none(os.path.join(directory, "MEASURE.TXT")) or b""
        if status == b"0":
            passed += 1
            print("ok   measured, %s: %s, conventional memory %d" % (
                name, figures.decode().replace("\r\n", " ").strip(),
                conventional_memory(measuring, figures)))
        else:
            failed += 1
            print("FAIL measuring, %s: exit status %r" % (name, status))
    print("DOSBox ran %d cases in %.1f s" % (len(expected) + 2 + len(measures), seconds))
    print("%d passed, %d failed" % (passed, failed))
    return 1 if failed else 0


def program_memory(program):
    """The bytes of the program's own block: its program segment prefix, the code segment,
    whose paragraphs the .EXE header gives as the stack segment, and the 64 KiB data
    segment."""
    with open(program, "rb") as f:
        header = f.read(16)
    return 256 + int.from_bytes(header[14:16], "little") * 16 + 65536


def conventional_memory(build, figures):
    """The bytes of conventional memory a run takes: the program's block and the far lines'
    blocks at their peak."""
    far = 0
    for line in figures.decode().split("\r\n"):
        if line.startswith("far "):
            far = int(line[4:])
    return program_memory(os.path.join(build, "quorlith.exe")) + far


def board_names(board):
    return {name.lower() for name in board}


def read_or_none(path):
    try:
        with open(path, "rb") as f:
            return f.read()
    except OSError:
        return None


if __name__ == "__main__":
    sys.exit(main())
