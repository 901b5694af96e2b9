#!/usr/bin/env python3
"""A phone's card with what a phone keeps and a phone book cannot (a photo, a location, the
phone's own properties in a labelled group), written and read by python3-vobject.

    phone_card.py write FILE UID   writes Bob's card, his mobile 222 and his boat 333
    phone_card.py read FILE        prints what the card holds, as JSON
"""
import hashlib
import json
import sys

import vobject

PHOTO = bytes(range(256)) * 24  # a photo's worth of bytes, every value of a byte among them


def write(path, uid):
    card = vobject.vCard()
    card.add('uid').value = uid
    card.add('fn').value = 'Bob'
    card.add('n').value = vobject.vcard.Name(given='Bob')
    # The phone's own field comes first, so that its group takes the name a phone book's
    # labelled number would take too.
    custom = card.add('x-phone-custom')
    custom.value = 'cabin by the lake'
    custom.group = 'item1'
    label = card.add('x-ablabel')
    label.value = 'Where'
    label.group = 'item1'
    cell = card.add('tel')
    cell.value = '222'
    cell.type_param = 'CELL'
    boat = card.add('tel')
    boat.value = '333'
    boat.group = 'item2'
    boat_label = card.add('x-ablabel')
    boat_label.value = 'Boat'
    boat_label.group = 'item2'
    photo = card.add('photo')
    photo.value = PHOTO
    photo.encoding_param = 'b'
    photo.type_param = 'JPEG'
    card.add('geo').value = '59.3293;18.0686'
    card.add('x-phone-ringtone').value = 'bells'
    with open(path, 'w', newline='') as out:
        out.write(card.serialize())


def read(path):
    with open(path, newline='') as card_file:
        card = vobject.readOne(card_file.read())
    labels = {p.group: p.value for p in card.contents.get('x-ablabel', [])}
    custom = card.contents.get('x-phone-custom', [])
    print(json.dumps({
        'photo': [hashlib.sha256(p.value).hexdigest() == hashlib.sha256(PHOTO).hexdigest()
                  for p in card.contents.get('photo', [])],
        'geo': [p.value for p in card.contents.get('geo', [])],
        'ringtone': [p.value for p in card.contents.get('x-phone-ringtone', [])],
        'custom': [[p.value, labels.get(p.group)] for p in custom],
        'tel': sorted([t.value, labels.get(t.group, ','.join(t.params.get('TYPE', [])))] for t in card.contents.get('tel', [])),
    }, sort_keys=True))


if sys.argv[1] == 'write':
    write(sys.argv[2], sys.argv[3])
else:
    read(sys.argv[2])
