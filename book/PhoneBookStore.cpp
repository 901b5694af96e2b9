#include "book/PhoneBookStore.h"

#include "book/ExchangeSortOrder.h"

QString PhoneBookStore::NameAt(int index) const
{
    return entries_[index].Name;
}

PhoneEntry PhoneBookStore::EntryAt(int index) const
{
    return entries_[index];
}

bool PhoneBookStore::AppendEntry(const PhoneEntry &texts)
{
    if (IsFull())
        return false;
    lastIndex_ = qint16(LastIndexValue() + 1);
    entries_.append(texts);
    if (appendListener_)
        appendListener_(LastIndexValue());
    return true;
}

void PhoneBookStore::RemoveEntryAt(int index)
{
    entries_.remove(index);
    lastIndex_ = qint16(LastIndexValue() - 1);
}

void PhoneBookStore::SortByName()
{
    QVector<QString> names;
    names.reserve(entries_.size());
    for (const PhoneEntry &entry : entries_)
        names.append(entry.Name);

    const std::vector<int> order = ExchangeSortOrder(names);
    QVector<PhoneEntry> sorted;
    sorted.reserve(entries_.size());
    for (const int from : order)
        sorted.append(std::move(entries_[from]));
    entries_ = std::move(sorted);
}
