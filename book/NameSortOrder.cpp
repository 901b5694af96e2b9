#include "book/NameSortOrder.h"

#include <algorithm>
#include <numeric>

// Why this matches the exchange sort. Take one name v, its c smaller names starting at
// positions q0 < q1 < ... < q(c-1), and the entries named v. Before pass i (i < c) the
// positions from i on that hold smaller names are exactly q(i)..q(c-1), and pass i moves
// at most one v entry: the leftmost, to q(i), when it stands before q(i). So the v entries
// standing before q(i) form a queue in position order whose front goes to the back in
// every pass; an entry at p joins at the back in the pass after the q's pass it; entries
// beyond q(c-1) never move. From pass c on, the v entries leave in the order they stand.
// Between joins the queue only rotates, so only the rotation count matters.

namespace {

// Counts, among the positions added so far, those below a given position.
class PositionCounter
{
public:
    explicit PositionCounter(int size) : tree_(size + 1, 0) {}

    void add(int position)
    {
        for (int i = position + 1; i < int(tree_.size()); i += i & -i)
            ++tree_[i];
    }

    int countBelow(int position) const
    {
        int count = 0;
        for (int i = position; i > 0; i -= i & -i)
            count += tree_[i];
        return count;
    }

private:
    std::vector<int> tree_;
};

// The queue of entries of one name that the passes keep rotating, as a circular list
// threaded through the entries' positions.
class RotatingQueue
{
public:
    explicit RotatingQueue(std::vector<int> &next) : next_(next) {}

    void pushBack(int position)
    {
        if (size_ == 0) {
            next_[position] = position;
        } else {
            next_[position] = next_[tail_];
            next_[tail_] = position;
        }
        tail_ = position;
        ++size_;
    }

    // Each turn sends the front entry to the back.
    void rotate(long long turns)
    {
        if (size_ == 0)
            return;
        for (long long step = turns % size_; step > 0; --step)
            tail_ = next_[tail_];
    }

    void appendTo(std::vector<int> &out) const
    {
        for (int i = 0, at = size_ ? next_[tail_] : 0; i < size_; ++i, at = next_[at])
            out.push_back(at);
    }

private:
    std::vector<int> &next_;
    int tail_ = -1;
    int size_ = 0;
};

} // namespace

std::vector<int> NameSortOrder(const std::vector<QStringView> &names)
{
    const int count = int(names.size());
    std::vector<int> byName(count);
    std::iota(byName.begin(), byName.end(), 0);
    std::stable_sort(byName.begin(), byName.end(),
                     [&names](int a, int b) { return names[a].compare(names[b]) < 0; });

    std::vector<int> order;
    order.reserve(count);
    std::vector<int> next(count);
    PositionCounter smaller(count);
    int smallerCount = 0;

    for (int first = 0; first < count;) {
        int end = first + 1;
        while (end < count && names[byName[end]] == names[byName[first]])
            ++end;

        // byName[first..end) are the entries of one name, in position order.
        RotatingQueue queue(next);
        std::vector<int> neverMoved;
        int passesDone = 0;
        for (int k = first; k < end; ++k) {
            const int position = byName[k];
            const int joinPass = smaller.countBelow(position);
            if (joinPass == smallerCount) {
                neverMoved.push_back(position);
                continue;
            }
            queue.rotate(joinPass - passesDone);
            passesDone = joinPass;
            queue.pushBack(position);
        }
        queue.rotate(smallerCount - passesDone);
        queue.appendTo(order);
        order.insert(order.end(), neverMoved.begin(), neverMoved.end());

        for (int k = first; k < end; ++k)
            smaller.add(byName[k]);
        smallerCount += end - first;
        first = end;
    }
    return order;
}
