#!/usr/bin/env bash
# The Windows program's sync under Wine, against a Radicale started here on the Linux side
# (Wine's programs reach its 127.0.0.1): a book of three entries and an address book that
# a phone gave one card sync both ways. Read back on the Linux side: the server's cards by
# HTTP, the book's file by its layout; both hold the four contacts, each once. A second sync
# finds nothing left to do.
#   check_sync_windows.sh RUN_UNDER_WINE TAVORINE.EXE
set -euo pipefail
run=$1 program=$2
work=$(mktemp -d)
radicale_pid=
trap '[[ -n $radicale_pid ]] && kill "$radicale_pid" 2>/dev/null; rm -rf "$work"' EXIT

port=$(python3 -c 'import socket; s = socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')
echo 'ann:secret' >"$work/users"
cat >"$work/config" <<CONFIG
[server]
hosts = 127.0.0.1:$port
[auth]
type = htpasswd
htpasswd_filename = $work/users
htpasswd_encryption = plain
[storage]
filesystem_folder = $work/collections
[rights]
type = owner_only
CONFIG
radicale --config "$work/config" >"$work/radicale.log" 2>&1 &
radicale_pid=$!
book_url=http://127.0.0.1:$port/ann/contacts/
for _ in $(seq 100); do
    curl -s -o /dev/null "http://127.0.0.1:$port/" && break
    sleep 0.1
done
status=$(curl -s -o /dev/null -w '%{http_code}' -u ann:secret -X MKCOL -H 'Content-Type: application/xml' --data \
    '<?xml version="1.0"?><D:mkcol xmlns:D="DAV:" xmlns:C="urn:ietf:params:xml:ns:carddav"><D:set><D:prop><D:resourcetype><D:collection/><C:addressbook/></D:resourcetype></D:prop></D:set></D:mkcol>' \
    "$book_url")
[[ $status == 201 ]] || { echo "FAIL: Radicale made no address book ($status): $(cat "$work/radicale.log")" >&2; exit 1; }
status=$(curl -s -o /dev/null -w '%{http_code}' -u ann:secret -X PUT -H 'Content-Type: text/vcard' -H 'If-None-Match: *' \
    --data-binary $'BEGIN:VCARD\r\nVERSION:3.0\r\nUID:phone-dan\r\nFN:Dan D\u00fcrr\r\nN:D\u00fcrr;Dan;;;\r\nTEL;TYPE=CELL:+49 30 444\r\nEND:VCARD\r\n' \
    "${book_url}phone-dan.vcf")
[[ $status == 201 ]] || { echo "FAIL: the phone's card was not stored ($status)" >&2; exit 1; }

# The book: three entries, one with a Windows-1252 accent.
python3 - "$work/PhoneBook.dat" <<'PYTHON'
import struct, sys
entries = [("Ann \u00c5berg", "Home Phone: 111\r\n"), ("Bob", "Home Phone: 222\r\n"), ("Cat", "Work Phone: 333\r\n")]
def text(s):
    data = s.encode("cp1252")
    return struct.pack("<H", len(data)) + data
with open(sys.argv[1], "wb") as book:
    book.write(b"-09/22/00-" + struct.pack("<Hh", 2, len(entries) - 1))
    for name, phones in entries:
        book.write(text(name) + text("") + text("") + text(phones))
PYTHON

sync() {
    (cd "$work" && "$run" "$program" --sync "$@" --password-command 'echo secret' --book 'Z:'"${work//\//\\}")
}
out=$(sync "$book_url" --user ann)
[[ $out == *"In the book: 1 added, 0 changed, 0 removed. In the address book: 3 added, 0 changed, 0 removed."* ]] ||
    { echo "FAIL: the first sync says '$out'" >&2; exit 1; }
out=$(sync)
[[ $out == *"In the book: nothing changed. In the address book: nothing changed."* ]] ||
    { echo "FAIL: the second sync says '$out'" >&2; exit 1; }

# Each side's names, read on this side.
python3 - "$work/PhoneBook.dat" "$book_url" <<'PYTHON'
import base64, re, struct, sys, urllib.request
# The book names the phone's contact by its structured name, last name first.
expected = sorted(["Ann \u00c5berg", "Bob", "Cat", "D\u00fcrr, Dan"])
data = open(sys.argv[1], "rb").read()
count = struct.unpack_from("<h", data, 12)[0] + 1
at, names = 14, []
for _ in range(count):
    texts = []
    for _ in range(4):
        length = struct.unpack_from("<H", data, at)[0]
        texts.append(data[at + 2:at + 2 + length].decode("cp1252"))
        at += 2 + length
    names.append(texts[0])
if sorted(names) != expected:
    sys.exit(f"FAIL: the book holds {names}")
auth = {"Authorization": "Basic " + base64.b64encode(b"ann:secret").decode()}
listing = urllib.request.urlopen(urllib.request.Request(sys.argv[2], method="PROPFIND", headers={**auth, "Depth": "1"})).read().decode()
names = []
for href in re.findall(r"<[^>]*href>([^<]*\.vcf)</", listing):
    card = urllib.request.urlopen(urllib.request.Request(urllib.request.urljoin(sys.argv[2], href), headers=auth)).read().decode()
    names += re.findall(r"^FN[^:]*:(.*?)\r?$", card, re.M)
if sorted(names) != sorted(["Ann \u00c5berg", "Bob", "Cat", "Dan D\u00fcrr"]):
    sys.exit(f"FAIL: the address book holds {names}")
print("book and address book hold the same four contacts, each once")
PYTHON
