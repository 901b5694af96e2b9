"""Edits an exported vCard as a user would in another program, and writes what that
program writes: python3-vobject, Evolution's EContact (libebook, through gi) or khard
(its `edit`, with this script as the editor of khard's YAML form).

    edit_card.py PROGRAM EDIT IN OUT      PROGRAM: vobject, evolution, khard
    edit_card.py --khard-yaml EDIT FILE   (khard's editor)

EDIT names one change of one field; "none" rewrites the card unchanged."""
import os
import re
import shutil
import subprocess
import sys
import tempfile

NEW = {'name': ('Roe', 'Jane'), 'cell': '555 9999', 'addphone': '555 7777', 'email': 'jane@new.example',
       'addemail': 'work@example.com', 'city': 'Newtown', 'bday': '1981-06-18', 'anniv': '2006-07-02',
       'note': 'likes coffee'}


def edit_vobject(text, edit):
    import vobject
    card = vobject.readOne(text)
    if edit == 'name':
        card.fn.value = 'Roe, Jane'
        card.n.value = vobject.vcard.Name(family='Roe', given='Jane')
    elif edit in ('cell', 'dropcell'):
        cell = [t for t in card.contents['tel'] if 'CELL' in [p.upper() for p in t.params.get('TYPE', [])]][0]
        if edit == 'cell':
            cell.value = NEW['cell']
        else:
            card.remove(cell)
    elif edit == 'addphone':
        tel = card.add('tel')
        tel.value = NEW['addphone']
        tel.type_param = 'HOME'
    elif edit == 'email':
        card.email.value = NEW['email']
    elif edit == 'addemail':
        email = card.add('email')
        email.value = NEW['addemail']
        email.type_param = 'WORK'
    elif edit == 'dropemail':
        card.remove(card.email)
    elif edit == 'city':
        card.adr.value.city = NEW['city']
    elif edit == 'bday':
        card.bday.value = NEW['bday']
    elif edit == 'dropbday':
        card.remove(card.bday)
    elif edit == 'anniv':
        card.x_anniversary.value = NEW['anniv']
    elif edit == 'dropanniv':
        card.remove(card.x_anniversary)
    elif edit == 'note':
        card.note.value = NEW['note']
    elif edit == 'dropnote':
        card.remove(card.note)
    return card.serialize()


def edit_evolution(text, edit):
    import gi
    gi.require_version('EBookContacts', '1.2')
    from gi.repository import EBookContacts as E
    contact = E.Contact.new_from_vcard(text)
    if edit == 'name':
        contact.set_property('full-name', 'Roe, Jane')
        name = contact.get_property('name')
        name.family = 'Roe'
        contact.set_property('name', name)
    elif edit == 'cell':
        contact.set_property('mobile-phone', NEW['cell'])
    elif edit == 'dropcell':
        contact.set_property('mobile-phone', None)
    elif edit == 'addphone':
        contact.set_property('home-phone', NEW['addphone'])
    elif edit == 'email':
        contact.set_property('email-1', NEW['email'])
    elif edit == 'addemail':
        contact.set_property('email-2', NEW['addemail'])
    elif edit == 'dropemail':
        contact.set_property('email-1', None)
    elif edit == 'city':
        address = contact.get_property('address-home')
        address.locality = NEW['city']
        contact.set_property('address-home', address)
    elif edit in ('bday', 'anniv'):
        contact.set_property('birth-date' if edit == 'bday' else 'anniversary', E.ContactDate.from_string(NEW[edit]))
    elif edit in ('dropbday', 'dropanniv'):
        contact.set_property('birth-date' if edit == 'dropbday' else 'anniversary', None)
    elif edit == 'note':
        contact.set_property('note', NEW['note'])
    elif edit == 'dropnote':
        contact.set_property('note', None)
    return contact.to_string(E.VCardFormat(1))  # EVC_FORMAT_VCARD_30


def edit_khard_yaml(yaml, edit):
    """khard's YAML form of the card, as a user edits it in the editor."""
    replacements = {
        'name': [(r'Formatted name: .*', 'Formatted name: Roe, Jane'), (r'Last name: .*', 'Last name: Roe')],
        'cell': [(r'CELL: 555 0101', 'CELL: ' + NEW['cell'])],
        'dropcell': [(r'\n +CELL: 555 0101', '')],
        'addphone': [(r'\nPhone:\n', '\nPhone:\n    HOME: %s\n' % NEW['addphone'])],
        'email': [(r'jane@example\.com', NEW['email'])],
        'addemail': [(r'\nEmail:\n', '\nEmail:\n    WORK: %s\n' % NEW['addemail'])],
        'dropemail': [(r'\n +INTERNET: jane@example\.com', '')],
        'city': [(r'City: Springfield', 'City: ' + NEW['city'])],
        'bday': [(r"Birthday: '[^']*'", "Birthday: '%s'" % NEW['bday'])],
        'dropbday': [(r"Birthday: '[^']*'", 'Birthday:')],
        'anniv': [(r"Anniversary: '[^']*'", "Anniversary: '%s'" % NEW['anniv'])],
        'dropanniv': [(r"Anniversary: '[^']*'", 'Anniversary:')],
        'note': [(r'Note: likes tea', 'Note: ' + NEW['note'])],
        'dropnote': [(r'Note: likes tea', 'Note:')],
    }
    for pattern, replacement in replacements.get(edit, []):
        yaml, count = re.subn(pattern, replacement, yaml)
        assert count == 1, 'khard form: %r not found in\n%s' % (pattern, yaml)
    return yaml


def edit_khard(text, edit):
    with tempfile.TemporaryDirectory() as folder:
        book = os.path.join(folder, 'book')
        os.mkdir(book)
        with open(os.path.join(book, 'card.vcf'), 'w', newline='') as card:
            card.write(text)
        config = os.path.join(folder, 'khard.conf')
        with open(config, 'w') as out:
            out.write('[addressbooks]\n[[book]]\npath = %s\n[general]\neditor = %s %s --khard-yaml %s\n'
                      % (book, sys.executable, os.path.abspath(__file__), edit))
        subprocess.run(['khard', '-c', config, 'edit', 'Doe'], check=True, stdin=subprocess.DEVNULL,
                       stdout=subprocess.DEVNULL, env=dict(os.environ, HOME=folder))
        cards = [name for name in os.listdir(book) if name.endswith('.vcf')]
        assert len(cards) == 1, cards
        with open(os.path.join(book, cards[0]), newline='') as card:
            return card.read()


def main():
    if sys.argv[1] == '--khard-yaml':
        with open(sys.argv[3]) as form:
            yaml = form.read()
        with open(sys.argv[3], 'w') as form:
            form.write(edit_khard_yaml(yaml, sys.argv[2]))
        return
    program, edit, source, target = sys.argv[1:5]
    with open(source, newline='') as card:
        text = card.read()
    edited = {'vobject': edit_vobject, 'evolution': edit_evolution, 'khard': edit_khard}[program](text, edit)
    with open(target, 'w', newline='') as out:
        out.write(edited)


main()
