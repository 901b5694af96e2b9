#include "book/PhoneBookStore.h"

#include "book/ExchangeSortOrder.h"

bool PhoneBookStore::AppendEntry()
{
    if (IsFull())
        return false;
    LastIndex = qint16(LastIndexValue() + 1);
    Entries.resize(LastIndexValue() + 1);
    return true;
}

void PhoneBookStore::RemoveEntryAt(int index)
{
    Entries.remove(index);
    LastIndex = qint16(LastIndexValue() - 1);
}

void PhoneBookStore::SortByName()
{
    const int count = LastIndexValue() + 1;
    QVector<QString> names;
    names.reserve(count);
    for (int i = 0; i < count; ++i)
        names.append(Entries[i].Name);

    const std::vector<int> order = ExchangeSortOrder(names);
    QVector<PhoneEntry> sorted;
    sorted.reserve(count);
    for (const int from : order)
        sorted.append(std::move(Entries[from]));
    Entries = std::move(sorted);
}
