#include "book/PhoneBookStore.h"

#include "platform/AnsiCodePage.h"
#include "book/BookFormat.h"
#include "book/ExchangeSortOrder.h"

QStringView PhoneBookStore::nameOf(const Entry &entry) const
{
    if (entry.made)
        return entry.made->Name;
    return QStringView(names_).mid(entry.nameAt, entry.nameSize);
}

QString PhoneBookStore::NameAt(int index) const
{
    return nameOf(entries_[size_t(index)]).toString();
}

PhoneEntry PhoneBookStore::EntryAt(int index) const
{
    const Entry &entry = entries_[size_t(index)];
    if (entry.made)
        return *entry.made;
    const auto texts = RecordTexts(bytes_.constData() + entry.recordAt);
    const auto decode = [](QByteArrayView text) { return AnsiCodePage::toUnicode(text.data(), text.size()); };
    return {nameOf(entry).toString(), decode(texts[1]), decode(texts[2]), decode(texts[3])};
}

bool PhoneBookStore::AppendEntry(const PhoneEntry &texts)
{
    if (IsFull())
        return false;
    lastIndex_ = qint16(LastIndexValue() + 1);
    Entry entry;
    entry.made = std::make_shared<const PhoneEntry>(texts);
    entries_.push_back(std::move(entry));
    if (appendListener_)
        appendListener_(LastIndexValue());
    return true;
}

void PhoneBookStore::RemoveEntryAt(int index)
{
    entries_.erase(entries_.begin() + index);
    lastIndex_ = qint16(LastIndexValue() - 1);
}

void PhoneBookStore::SortByName()
{
    std::vector<QStringView> names;
    names.reserve(entries_.size());
    for (const Entry &entry : entries_)
        names.push_back(nameOf(entry));

    const std::vector<int> order = ExchangeSortOrder(names);
    std::vector<Entry> sorted;
    sorted.reserve(entries_.size());
    for (const int from : order)
        sorted.push_back(std::move(entries_[size_t(from)]));
    entries_ = std::move(sorted);
}

void PhoneBookStore::TakeBook(PhoneBookStore &&read)
{
    FileStamp = std::move(read.FileStamp);
    BookFileIdentity = read.BookFileIdentity;
    bytes_ = std::move(read.bytes_);
    names_ = std::move(read.names_);
    entries_ = std::move(read.entries_);
    lastIndex_ = read.lastIndex_;
}
