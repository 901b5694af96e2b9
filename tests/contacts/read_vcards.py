"""Reads a vCard file with python3-vobject, as another address book would, and prints what
it found as JSON: one object a card. Checks on the way what vobject lets pass: UTF-8 without
a byte-order mark, CR LF line ends, lines of at most 75 octets, VERSION:3.0 after BEGIN."""
import json
import sys

import vobject

raw = open(sys.argv[1], 'rb').read()
assert not raw.startswith(b'\xef\xbb\xbf'), 'a byte-order mark'
text = raw.decode('utf-8', errors='strict')
lines = raw.split(b'\r\n')
assert lines[-1] == b'', 'the file does not end with CR LF'
for line in lines:
    assert b'\r' not in line and b'\n' not in line, 'a line end other than CR LF: %r' % line
    assert len(line) <= 75, 'a line of %d octets' % len(line)
for i, line in enumerate(lines):
    if line == b'BEGIN:VCARD':
        assert lines[i + 1] == b'VERSION:3.0', 'VERSION does not follow BEGIN'


def one(card, name):
    found = card.contents.get(name, [])
    assert len(found) <= 1, 'more than one ' + name
    return found[0].value if found else None


def joined(value):
    return '\n'.join(value) if isinstance(value, list) else value


cards = []
for card in vobject.readComponents(text, validate=True):
    n = card.n.value
    adr = card.contents.get('adr', [])
    cards.append({
        'fn': card.fn.value,
        'n': [joined(n.family), joined(n.given)],
        'uid': one(card, 'uid'),
        'tel': [[','.join(t.params.get('TYPE', [])), t.value] for t in card.contents.get('tel', [])],
        'adr': [[joined(a.value.street), joined(a.value.city), joined(a.value.region), joined(a.value.code),
                 ','.join(a.params.get('TYPE', []))] for a in adr],
        'email': [e.value for e in card.contents.get('email', [])],
        'bday': one(card, 'bday'),
        'anniversary': one(card, 'x-anniversary'),
        'note': one(card, 'note'),
    })
json.dump(cards, sys.stdout, ensure_ascii=True)
