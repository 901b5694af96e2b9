#include "sync/KeptProperties.h"

#include "contacts/VCardReader.h"

#include <QHash>
#include <QSet>

#include <vector>

namespace {

// One property of a card as it was written: its physical lines, folded as they were.
struct ContentLine
{
    QByteArray group; // upper case
    QByteArray name;  // upper case, without its group
    QByteArray text;  // the physical lines, joined by CR LF
};

// Where the group and name of a line end: its first colon or semicolon.
ContentLine contentLineOf(const QByteArray &line)
{
    qsizetype end = 0;
    while (end < line.size() && line[end] != ':' && line[end] != ';')
        ++end;
    const QByteArray fullName = line.left(end).trimmed().toUpper();
    const qsizetype dot = fullName.lastIndexOf('.');
    return {dot >= 0 ? fullName.left(dot) : QByteArray(), fullName.mid(dot + 1), line};
}

bool isQuotedPrintable(const QByteArray &line)
{
    const qsizetype colon = line.indexOf(':');
    return colon > 0 && line.left(colon).toUpper().contains("QUOTED-PRINTABLE");
}

// The properties of the card's first card, each whole: folded lines, quoted-printable soft
// line breaks and the bare base64 lines that vCard 2.1 writers leave unindented stay with
// the property they belong to. An embedded card (vCard 2.1's AGENT) is left out whole.
std::vector<ContentLine> contentLines(QByteArrayView card)
{
    QByteArray unified = card.toByteArray();
    unified.replace("\r\n", "\n").replace('\r', '\n');
    std::vector<ContentLine> lines;
    int depth = 0;
    bool continues = false; // the last line kept goes on at the next one
    for (const QByteArray &physical : unified.split('\n')) {
        if (physical.isEmpty()) {
            continues = false;
            continue;
        }
        const bool folded = physical.startsWith(' ') || physical.startsWith('\t') || !physical.contains(':');
        if (continues && (folded || (isQuotedPrintable(lines.back().text) && lines.back().text.endsWith('=')))) {
            lines.back().text.append("\r\n").append(physical);
            continue;
        }
        continues = false;
        if (folded)
            continue; // a line of a property left out
        ContentLine line = contentLineOf(physical);
        const QByteArray value = physical.mid(physical.indexOf(':') + 1).trimmed().toUpper();
        if (value == "VCARD" && (line.name == "BEGIN" || line.name == "END")) {
            depth += line.name == "BEGIN" ? 1 : -1;
            if (depth == 2 && !lines.empty())
                lines.pop_back(); // the property that holds the embedded card
            if (depth <= 0)
                break;
            continue;
        }
        if (depth != 1)
            continue;
        lines.push_back(std::move(line));
        continues = true;
    }
    return lines;
}

bool kept(const ContentLine &line)
{
    static const QSet<QByteArray> entryCards = {"VERSION", "PRODID", "UID", "REV"};
    return !entryCards.contains(line.name) && !VCardPropertyIsRead(line.name) && line.name != "X-ABLABEL"
           && !line.name.startsWith("X-TAVORINE-");
}

} // namespace

QByteArray WithKeptProperties(const QByteArray &entryCard, QByteArrayView serverCard)
{
    const std::vector<ContentLine> theirs = contentLines(serverCard);
    QSet<QByteArray> keptGroups;
    for (const ContentLine &line : theirs) {
        if (kept(line) && !line.group.isEmpty())
            keptGroups.insert(line.group);
    }
    // In the order written, each group's label with it.
    std::vector<const ContentLine *> keep;
    for (const ContentLine &line : theirs) {
        if (kept(line) || (line.name == "X-ABLABEL" && keptGroups.contains(line.group)))
            keep.push_back(&line);
    }
    if (keep.empty())
        return entryCard;
    // A group that the entry's card uses too is renamed to one that neither card uses.
    QSet<QByteArray> ours;
    for (const ContentLine &line : contentLines(entryCard))
        ours.insert(line.group);
    QSet<QByteArray> taken = ours;
    for (const ContentLine &line : theirs)
        taken.insert(line.group);
    QHash<QByteArray, QByteArray> renamed;
    int next = 0;
    QByteArray added;
    for (const ContentLine *line : keep) {
        if (line->group.isEmpty() || !ours.contains(line->group)) {
            added.append(line->text).append("\r\n");
            continue;
        }
        auto group = renamed.find(line->group);
        if (group == renamed.end()) {
            while (taken.contains("ITEM" + QByteArray::number(++next))) {
            }
            taken.insert("ITEM" + QByteArray::number(next));
            group = renamed.insert(line->group, "item" + QByteArray::number(next));
        }
        added.append(*group).append(QByteArrayView(line->text).sliced(line->text.indexOf('.'))).append("\r\n");
    }
    QByteArray card = entryCard;
    return card.insert(card.lastIndexOf("END:VCARD"), added);
}
