#include "sync/EntryPairing.h"

#include "book/EntryTemplates.h"

#include <QHash>

#include <algorithm>
#include <deque>
#include <vector>
#include <functional>

namespace {

class Pairing
{
public:
    Pairing(const std::vector<SyncedCard> &cards, const std::vector<std::optional<EntryDigest>> &entries)
        : cards_(cards), entries_(entries), entryOf_(cards.size(), -1), cardOf_(entries.size(), -1)
    {
        // A card with no place had no entry when last synced: its removal is still to be sent.
        for (size_t i = 0; i < cards.size(); ++i) {
            if (cards[i].position >= 0)
                byPosition_.push_back(int(i));
        }
        std::stable_sort(byPosition_.begin(), byPosition_.end(),
                         [&cards](int a, int b) { return cards[size_t(a)].position < cards[size_t(b)].position; });
    }

    // Pairs cards and entries whose keys are equal, each card in the order of its position
    // with the first entry of that key not yet paired. A card with an empty key pairs with none.
    void pairByKey(const std::function<QByteArray(const SyncedCard &)> &cardKey,
                   const std::function<QByteArray(const EntryDigest &)> &entryKey)
    {
        QHash<QByteArray, std::deque<int>> unpaired;
        for (size_t e = 0; e < entries_.size(); ++e) {
            if (entries_[e] && cardOf_[e] < 0)
                unpaired[entryKey(*entries_[e])].push_back(int(e));
        }
        for (const int card : byPosition_) {
            if (entryOf_[size_t(card)] >= 0)
                continue;
            const QByteArray key = cardKey(cards_[size_t(card)]);
            const auto found = key.isEmpty() ? unpaired.end() : unpaired.find(key);
            if (found == unpaired.end() || found->empty())
                continue;
            pair(card, found->front());
            found->pop_front();
        }
    }

    // Pairs the cards left with the entries left that lie between the same two paired
    // neighbours: each entry with the card of that gap that shares most of its texts, the
    // first of them on a tie.
    void pairByPlace()
    {
        // The gap that a card left lay in, named by the entry now paired with the nearest
        // paired card before it (-1 before the first).
        QHash<int, std::vector<int>> cardsInGap;
        int gap = -1;
        for (const int card : byPosition_) {
            if (entryOf_[size_t(card)] >= 0)
                gap = entryOf_[size_t(card)];
            else
                cardsInGap[gap].push_back(card);
        }
        int previous = -1;
        for (size_t e = 0; e < entries_.size(); ++e) {
            if (cardOf_[e] >= 0) {
                previous = int(e);
                continue;
            }
            if (!entries_[e])
                continue;
            const auto found = cardsInGap.find(previous);
            if (found == cardsInGap.end() || found->empty())
                continue;
            const auto best = std::max_element(found->begin(), found->end(), [&](int a, int b) {
                return sharedTexts(a, *entries_[e]) < sharedTexts(b, *entries_[e]);
            });
            pair(*best, int(e));
            found->erase(best);
        }
    }

    // Pairs the cards left with the entries left that share a text with them that the
    // user wrote (not empty, not an untouched template): an entry the window saved anew at
    // the end with its name edited too. Each card, in order, takes the entry that shares most.
    void pairBySharedTexts()
    {
        std::vector<int> entriesLeft;
        for (size_t e = 0; e < entries_.size(); ++e) {
            if (entries_[e] && cardOf_[e] < 0)
                entriesLeft.push_back(int(e));
        }
        // Few are left after the stages before; a book rebuilt wholesale is not searched pair by pair.
        if (entriesLeft.empty() || entriesLeft.size() * cards_.size() > MaxComparisons)
            return;
        for (const int card : byPosition_) {
            if (entryOf_[size_t(card)] >= 0)
                continue;
            int best = -1;
            int bestShared = 0;
            for (const int entry : entriesLeft) {
                const int shared = cardOf_[size_t(entry)] < 0 ? sharedTexts(card, *entries_[size_t(entry)]) : 0;
                if (shared > bestShared) {
                    best = entry;
                    bestShared = shared;
                }
            }
            if (best >= 0)
                pair(card, best);
        }
    }

    std::vector<int> result() const { return entryOf_; }

private:
    static constexpr size_t MaxComparisons = 4'000'000;

    // The texts the card's entry and this one have alike, of those the user wrote.
    int sharedTexts(int card, const EntryDigest &entry) const
    {
        static const EntryDigest empty = DigestOf({});
        static const EntryDigest templates = DigestOf({QString(), EntryTemplates::AddressTemplate, EntryTemplates::NotesTemplate,
                                                       EntryTemplates::PhoneTemplate});
        int shared = 0;
        for (size_t i = 0; i < 4; ++i) {
            const QByteArray &text = cards_[size_t(card)].digest.texts[i];
            shared += text == entry.texts[i] && text != empty.texts[i] && text != templates.texts[i];
        }
        return shared;
    }

    void pair(int card, int entry)
    {
        entryOf_[size_t(card)] = entry;
        cardOf_[size_t(entry)] = card;
    }

    const std::vector<SyncedCard> &cards_;
    const std::vector<std::optional<EntryDigest>> &entries_;
    std::vector<int> byPosition_;
    std::vector<int> entryOf_;
    std::vector<int> cardOf_;
};

} // namespace

std::vector<int> PairEntries(const std::vector<SyncedCard> &cards, const std::vector<std::optional<EntryDigest>> &entries)
{
    Pairing pairing(cards, entries);
    const auto whole = [](const EntryDigest &digest) { return digest.whole; };
    pairing.pairByKey([](const SyncedCard &card) { return card.unsent; }, whole);
    pairing.pairByKey([](const SyncedCard &card) { return card.digest.whole; }, whole);
    pairing.pairByKey([](const SyncedCard &card) { return card.digest.texts[0]; },
                      [](const EntryDigest &digest) { return digest.texts[0]; });
    pairing.pairBySharedTexts();
    pairing.pairByPlace();
    return pairing.result();
}
