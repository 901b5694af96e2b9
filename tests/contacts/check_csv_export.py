#!/usr/bin/env python3
"""Reads a contacts CSV file with Python's csv module, apart from Tavorine's own reader.

Usage: check_csv_export.py FILE EXPECTED.json

EXPECTED.json: {"header": [...] or null, "headerStartsWith": [...], "rows": [{column: value}, ...]}.
Every row must hold the values named for it and leave every other column empty. The file must be
UTF-8 with a byte-order mark, end its rows with CR LF, and be read by csv in strict mode.
Prints one line for each problem and exits 1 when there is any.
"""

import csv
import json
import sys


def row_ends(raw):
    """The line ends outside quoted fields: each must be CR LF."""
    problems = []
    quoted = False
    for i, byte in enumerate(raw):
        if byte == ord('"'):
            quoted = not quoted
        elif not quoted and byte == ord('\n') and (i == 0 or raw[i - 1] != ord('\r')):
            problems.append(f"a row ends with a bare LF at byte {i}")
        elif not quoted and byte == ord('\r') and (i + 1 == len(raw) or raw[i + 1] != ord('\n')):
            problems.append(f"a row ends with a bare CR at byte {i}")
    if quoted:
        problems.append("the file ends inside a quoted field")
    if not raw.endswith(b"\r\n"):
        problems.append("the last row does not end with CR LF")
    return problems


def main():
    path, expected_path = sys.argv[1], sys.argv[2]
    with open(expected_path, encoding="utf-8") as f:
        expected = json.load(f)
    with open(path, "rb") as f:
        raw = f.read()

    problems = []
    if not raw.startswith(b"\xef\xbb\xbf"):
        problems.append("no UTF-8 byte-order mark")
    problems += row_ends(raw)

    try:
        with open(path, encoding="utf-8-sig", newline="") as f:
            rows = list(csv.reader(f, strict=True))
    except (csv.Error, UnicodeDecodeError) as error:
        print(f"{path}: not read: {error}")
        return 1

    header, data = rows[0], rows[1:]
    if expected.get("header") is not None and header != expected["header"]:
        problems.append(f"header {header} is not {expected['header']}")
    starts = expected.get("headerStartsWith", [])
    if header[:len(starts)] != starts:
        problems.append(f"header begins {header[:len(starts)]}, not {starts}")
    if len(set(header)) != len(header):
        problems.append("a column is named twice")
    if len(data) != len(expected["rows"]):
        problems.append(f"{len(data)} rows, not {len(expected['rows'])}")

    for number, (row, cells) in enumerate(zip(data, expected["rows"]), start=1):
        if len(row) != len(header):
            problems.append(f"row {number} has {len(row)} fields, the header {len(header)}")
            continue
        for column in cells:
            if column not in header:
                problems.append(f"row {number}: no column {column!r}")
        for column, value in zip(header, row):
            want = cells.get(column, "")
            if value != want:
                problems.append(f"row {number}, {column!r}: {value!r}, expected {want!r}")

    for problem in problems:
        print(f"{path}: {problem}")
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main())
