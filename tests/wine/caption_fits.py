#!/usr/bin/env python3
"""Measures, on a screenshot, that each caption shows whole on one line of its box.

caption_fits.py SCREENSHOT.ppm LISTING DPI [TALLEST]

LISTING is what window_texts prints. Each visible label or button with a caption, no taller than
TALLEST pixels at 96 dpi (taller boxes hold paragraphs that wrap by design; none by default),
is cut out of the screenshot. Its ink (what differs from its ground) must form one line that
reaches neither edge of the box: a caption that wraps shows a second line, or the top of one at
the bottom edge; a caption cut short runs into the edge. Prints one line per caption; the exit
status is 1 when any does not fit.
"""
import sys


def read_ppm(path):
    with open(path, "rb") as picture:
        data = picture.read()
    fields, at = [], 0
    while len(fields) < 4:
        while data[at:at + 1].isspace():
            at += 1
        if data[at:at + 1] == b"#":
            at = data.index(b"\n", at)
            continue
        end = at
        while not data[end:end + 1].isspace():
            end += 1
        fields.append(data[at:end])
        at = end
    assert fields[0] == b"P6" and fields[3] == b"255", "a binary PPM of 8-bit colour"
    return int(fields[1]), int(fields[2]), data[at + 1:]


def measure(screen, box, inset, checkbox):
    width, height, pixels = screen
    left, top, right, bottom = box
    left, top, right, bottom = left + inset, top + inset, right - inset, bottom - inset
    left, top = max(left, 0), max(top, 0)
    right, bottom = min(right, width), min(bottom, height)
    if right - left < 2 or bottom - top < 2:
        return None
    colour = lambda x, y: pixels[3 * (y * width + x):3 * (y * width + x) + 3]
    counts = {}
    for y in range(top, bottom):
        for x in range(left, right):
            c = colour(x, y)
            counts[c] = counts.get(c, 0) + 1
    ground = max(counts, key=counts.get)
    ink = [[sum(abs(a - b) for a, b in zip(colour(x, y), ground)) > 96 for x in range(left, right)]
           for y in range(top, bottom)]
    rows, columns = len(ink), len(ink[0])
    # Frames and focus rectangles run along the box; a caption's strokes do not.
    full_rows = {y for y in range(rows) if sum(ink[y]) >= 0.75 * columns}
    full_columns = {x for x in range(columns) if sum(ink[y][x] for y in range(rows)) >= 0.75 * rows}
    if checkbox:
        # The check box itself, left of the caption: what ink comes before the first blank run.
        x = 0
        while x < columns and not any(ink[y][x] for y in range(rows)):
            x += 1
        while x < columns and any(ink[y][x] for y in range(rows)):
            full_columns.add(x)
            x += 1
    inked = [[ink[y][x] and y not in full_rows and x not in full_columns for x in range(columns)]
             for y in range(rows)]
    # A rule drawn over the box (the line beside a heading) is one long run in one row.
    for y in range(rows):
        x = 0
        while x < columns:
            end = x
            while end < columns and inked[y][end]:
                end += 1
            if end - x >= max(12, 0.3 * columns):
                inked[y][x:end] = [False] * (end - x)
            x = end + 1
    # A focus rectangle is dotted: every other pixel, along a row or a column.
    def dotted(cells):
        at = [i for i, inked in enumerate(cells) if inked]
        run = longest = 0
        for a, b in zip(at, at[1:]):
            run = run + 2 if b - a == 2 else 0
            longest = max(longest, run)
        return longest >= 0.5 * len(cells)
    for y in range(rows):
        if dotted(inked[y]):
            inked[y] = [False] * columns
    for x in range(columns):
        if dotted([inked[y][x] for y in range(rows)]):
            for y in range(rows):
                inked[y][x] = False
    # A neighbour stacked above the box's end (a field's frame) ends the box where it begins.
    near_end = [x for x in full_columns if x >= columns - max(4, columns // 12)]
    if near_end and not checkbox:
        columns = min(near_end)
        inked = [row[:columns] for row in inked]
    ink_rows = [y for y in range(rows) if any(inked[y])]
    ink_columns = [x for x in range(columns) if any(inked[y][x] for y in range(rows))]
    if not ink_rows:
        return {"lines": 0}
    lines = 1 + sum(1 for a, b in zip(ink_rows, ink_rows[1:]) if b - a > 2)
    return {
        "lines": lines,
        "top": ink_rows[0], "bottom": rows - 1 - ink_rows[-1],
        "left": ink_columns[0], "right": columns - 1 - ink_columns[-1],
        "width": ink_columns[-1] - ink_columns[0] + 1, "box": columns,
        "checkbox_end": max(full_columns) if checkbox and full_columns else -1,
    }


def main():
    screen = read_ppm(sys.argv[1])
    scale = int(sys.argv[3]) / 96
    tallest = float(sys.argv[4]) * scale if len(sys.argv) > 4 else float("inf")
    failed = False
    for line in open(sys.argv[2], encoding="utf-8"):
        fields = line.rstrip("\n").split("\t")
        if fields[0] != "control" or fields[1] not in ("Static", "Button") or not fields[4].strip():
            continue
        # A picture's resource name, not a caption.
        if fields[4].startswith("\uffff"):
            continue
        kind, state, box, text = fields[1], fields[2], [int(v) for v in fields[3].split()], fields[4]
        if box[3] - box[1] > tallest:
            continue
        button = kind == "Button" and state == "-"
        found = measure(screen, box, round(2 * scale) if button else 0, state != "-")
        if found is None:
            continue
        shown = f"{text!r} in {box[2] - box[0]}x{box[3] - box[1]}"
        problems = []
        if found["lines"] != 1:
            problems.append(f"{found['lines']} lines")
        else:
            # A push button never wraps its caption; a label or a check box does.
            if not button and found["bottom"] == 0:
                problems.append("runs into the bottom edge (a second line)")
            if found["right"] == 0:
                problems.append("runs into the right edge")
            if button and found["left"] == 0:
                problems.append("runs into the left edge")
        if problems:
            failed = True
            print(f"does not fit: {shown}: {', '.join(problems)}")
        else:
            print(f"fits: {shown}, ink {found['width']} px wide, {found['right']} px spare")
    return 1 if failed else 0


sys.exit(main())
