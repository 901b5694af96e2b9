#!/usr/bin/env bash
# The Windows program's PDF phone list, made under Wine and read back on the build machine
# by poppler's pdftotext and pdfinfo: every name and number in the book's order, a page
# starting only with a name, and as many pages as the program says.
#   check_pdf_export.sh RUN_UNDER_WINE TAVORINE.EXE
set -euo pipefail
run=$1 program=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# 300 entries of one to five numbers, names with a Windows-1252 accent.
python3 - "$work/PhoneBook.dat" "$work/expected.txt" <<'PYTHON'
import struct, sys
entries = []
for i in range(300):
    phones = "\r\n".join(f"Phone {i}-{line}" for line in range(i % 5 + 1))
    entries.append((f"Entry {i} \u00e9t\u00e9", "", "", phones))
def text(s):
    data = s.encode("cp1252")
    return struct.pack("<H", len(data)) + data
with open(sys.argv[1], "wb") as book:
    book.write(b"-09/22/00-" + struct.pack("<Hh", 2, len(entries) - 1))
    for name, address, notes, phones in entries:
        book.write(text(name) + text(address) + text(notes) + text(phones))
with open(sys.argv[2], "w", encoding="utf-8") as expected:
    for name, _, _, phones in entries:
        expected.write(name + "\n" + phones.replace("\r\n", "\n") + "\n")
PYTHON

out=$(cd "$work" && "$run" "$program" --export list.pdf --book 'Z:'"${work//\//\\}")
pages=$(pdfinfo "$work/list.pdf" | sed -n 's/^Pages:[[:space:]]*//p')
[[ $out == *"written to list.pdf on $pages pages."* ]] || { echo "FAIL: the program says '$out', pdfinfo $pages pages" >&2; exit 1; }
((pages > 2)) || { echo "FAIL: $pages pages for 300 entries" >&2; exit 1; }
fonts=$(pdffonts "$work/list.pdf" | tail -n +3 | awk '$(NF-4) != "yes" { print $1 }')
[[ -z $fonts ]] || { echo "FAIL: fonts not embedded: $fonts" >&2; exit 1; }

# Each page: its lines, then its foot (the date and "Page N") as the last line.
pdftotext -raw -enc UTF-8 "$work/list.pdf" "$work/list.txt"
python3 - "$work/list.txt" "$work/expected.txt" <<'PYTHON'
import sys
pages = open(sys.argv[1], encoding="utf-8").read().split("\f")
if pages and not pages[-1].strip():
    pages.pop()
read = []
for number, page in enumerate(pages, 1):
    lines = [line for line in page.split("\n") if line]
    if not lines[-1].endswith(f"Page {number}"):
        sys.exit(f"FAIL: page {number} ends with '{lines[-1]}', not its number")
    if not lines[0].startswith("Entry "):
        sys.exit(f"FAIL: page {number} starts inside an entry: '{lines[0]}'")
    read += lines[:-1]
expected = open(sys.argv[2], encoding="utf-8").read().split("\n")[:-1]
if read != expected:
    where = next(i for i, (a, b) in enumerate(zip(read + [""], expected + [""])) if a != b)
    sys.exit(f"FAIL: line {where} reads '{(read + [''])[where]}', expected '{(expected + [''])[where]}'")
print(f"{len(pages)} pages, every name and number in order")
PYTHON
