/*
 * Reads, adds, replaces, removes and orders the store's entries. A loaded entry's texts are
 * decoded from its record in bytes_ only when asked for, and a made entry gives its texts
 * directly. appendNameOf serves both NameAt and SortByName, so a sort decodes each name once into
 * one shared string.
 */
#include "book/PhoneBookStore.h"

#include "platform/AnsiCodePage.h"
#include "book/BookFormat.h"
#include "book/NameSortOrder.h"

void PhoneBookStore::appendNameOf(const Entry &entry, QString &names) const
{
    if (entry.made) {
        names += entry.made->Name;
        return;
    }
    // A record's first text is the name, the order the file stores and EntryAt reads.
    const QByteArrayView name = RecordTexts(bytes_.constData() + entry.recordAt)[0];
    const qsizetype at = names.size();
    names.resize(at + name.size()); // a character never takes more code units than bytes
    // Decodes straight into the space just grown at the string's end, then cuts the string back to
    // the code units that decodeInto reports it wrote.
    char16_t *const start = reinterpret_cast<char16_t *>(names.data());
    names.truncate(AnsiCodePage::decodeInto(start + at, name.data(), name.size()) - start);
}

QString PhoneBookStore::NameAt(int index) const
{
    QString name;
    appendNameOf(entries_[size_t(index)], name);
    return name;
}

PhoneEntry PhoneBookStore::EntryAt(int index) const
{
    const Entry &entry = entries_[size_t(index)];
    if (entry.made)
        return *entry.made;
    const auto texts = RecordTexts(bytes_.constData() + entry.recordAt);
    const auto decode = [](QByteArrayView text) { return AnsiCodePage::toUnicode(text.data(), text.size()); };
    return {decode(texts[0]), decode(texts[1]), decode(texts[2]), decode(texts[3])};
}

bool PhoneBookStore::AppendEntry(const PhoneEntry &texts)
{
    if (IsFull())
        return false;
    // LastIndex grows before the listener is called, so the listener is given the new entry's
    // index.
    lastIndex_ = qint16(LastIndexValue() + 1);
    Entry entry;
    entry.made = std::make_shared<const PhoneEntry>(texts);
    entries_.push_back(std::move(entry));
    if (appendListener_)
        appendListener_(LastIndexValue());
    return true;
}

void PhoneBookStore::ReplaceEntryAt(int index, const PhoneEntry &texts)
{
    Entry entry;
    entry.made = std::make_shared<const PhoneEntry>(texts);
    // The entry becomes a made one, so its texts no longer come from a record in bytes_.
    entries_[size_t(index)] = std::move(entry);
}

void PhoneBookStore::RemoveEntryAt(int index)
{
    entries_.erase(entries_.begin() + index);
    lastIndex_ = qint16(LastIndexValue() - 1);
}

void PhoneBookStore::SortByName()
{
    // Each name is decoded once, all of them one after another in one string, for the
    // sort's many comparisons.
    QString decoded;
    std::vector<qsizetype> ends;
    ends.reserve(entries_.size());
    for (const Entry &entry : entries_) {
        appendNameOf(entry, decoded);
        ends.push_back(decoded.size());
    }
    std::vector<QStringView> names;
    names.reserve(ends.size());
    qsizetype begin = 0;
    for (const qsizetype end : ends) {
        // The views are taken only after every name has been appended, since growing decoded may
        // move its buffer.
        names.push_back(QStringView(decoded).sliced(begin, end - begin));
        begin = end;
    }

    const std::vector<int> order = NameSortOrder(names);
    std::vector<Entry> sorted;
    sorted.reserve(entries_.size());
    // order[k] is the old index of the entry that goes to place k; each entry is moved out of
    // entries_ into that place.
    for (const int from : order)
        sorted.push_back(std::move(entries_[size_t(from)]));
    entries_ = std::move(sorted);
}

void PhoneBookStore::TakeBook(PhoneBookStore &&read)
{
    FileStamp = std::move(read.FileStamp);
    BookFileIdentity = read.BookFileIdentity;
    BookFileBytes = std::move(read.BookFileBytes);
    bytes_ = std::move(read.bytes_);
    entries_ = std::move(read.entries_);
    lastIndex_ = read.lastIndex_;
}
