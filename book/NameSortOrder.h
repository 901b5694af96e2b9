#pragma once

#include <QStringView>

#include <vector>

// The order in which an exchange sort ascending by name leaves a book:
//     for i in 0..n-1: for j in i+1..n-1: if name[i] > name[j]: swap(i, j)
// compared ordinally, code unit by code unit. Returns, for each position of the sorted
// book, the position the entry had before. Computed in O(n log n): equal names end in
// exactly the order the exchange sort gives them, which is not their original order.
std::vector<int> NameSortOrder(const std::vector<QStringView> &names);
