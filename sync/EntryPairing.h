#pragma once

#include "sync/SyncState.h"

#include <optional>
#include <vector>

// Finds each synced card's entry in the book as it is now. The book gives its entries no
// identity, and the window edits an entry by saving it anew at the end, sorts, and deletes
// by moving the later entries down; so an entry is found, in this order of trust:
// - by its texts as a sync that stopped before sending them paired them with the card;
// - by its texts unchanged (equal entries are paired in the order of their positions, and
//   which of them pairs with which card is of no consequence, since their cards are equal);
// - by its name unchanged, the rest edited;
// - by a text the user wrote, unchanged (the name edited, the entry saved anew at the end);
// - by its place: between the same paired neighbours as when last synced, every text
//   edited (among several there, the one that shares most texts with it).
// A card whose entry was already gone then (position -1: a sync stopped before sending its
// removal) pairs with none.
// What pairs with nothing was removed from the book (a card) or added to it (an entry).
//
// entries holds each entry's digest, none for a blank entry (which is no contact). Returns,
// for each card, the index of its entry or -1.
std::vector<int> PairEntries(const std::vector<SyncedCard> &cards, const std::vector<std::optional<EntryDigest>> &entries);
