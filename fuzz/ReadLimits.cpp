#include "ReadLimits.h"

#include "FuzzCheck.h"

#include <QString>

#include <algorithm>
#include <atomic>
#include <ctime>

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TAVORINE_COUNTS_HEAP 1
#include <sanitizer/allocator_interface.h>
#endif
#endif

namespace {

// A card holds a contact of some hundred bytes besides its texts in UTF-16, and a contact
// goes on to an entry with the templates' captions: what the import may add is a few dozen
// bytes for each byte read. The allowance covers Qt's first use of its codecs and tables.
constexpr size_t BytesPerInputByte = 48;
constexpr size_t FixedAllowance = 256 * 1024;
constexpr double SecondsPerKiB = 0.1;

// Processor time, so that a machine busy with other work does not make a read look slow.
double processorSeconds()
{
    return double(std::clock()) / CLOCKS_PER_SEC;
}

#ifdef TAVORINE_COUNTS_HEAP
std::atomic<long long> liveBytes{0};
std::atomic<long long> peakBytes{0};
std::atomic<bool> counting{false};

void onMalloc(const volatile void *, size_t size)
{
    if (!counting.load(std::memory_order_relaxed))
        return;
    const long long live = liveBytes.fetch_add(static_cast<long long>(size)) + static_cast<long long>(size);
    long long peak = peakBytes.load();
    while (live > peak && !peakBytes.compare_exchange_weak(peak, live)) {
    }
}

void onFree(const volatile void *pointer)
{
    if (counting.load(std::memory_order_relaxed) && pointer != nullptr)
        liveBytes.fetch_sub(static_cast<long long>(__sanitizer_get_allocated_size(const_cast<const void *>(pointer))));
}

[[maybe_unused]] const int hooksInstalled = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree);
#endif

} // namespace

namespace {

// How far a read went past its limits, once it has run; a limit the build cannot measure
// always holds.
struct Cost
{
    bool overTime = false;
    bool overMemory = false;
    QString detail;
};

Cost measure(size_t inputBytes, const std::function<void()> &read)
{
#ifdef TAVORINE_COUNTS_HEAP
    liveBytes = 0;
    peakBytes = 0;
    counting = true;
#endif
    [[maybe_unused]] const double start = processorSeconds();
    read();
    Cost cost;
#ifdef TAVORINE_COUNTS_HEAP
    counting = false;
    // Freed blocks allocated before the start count below zero; the peak is what grew.
    const long long allowed = static_cast<long long>(FixedAllowance + BytesPerInputByte * inputBytes);
    cost.overMemory = peakBytes.load() > allowed;
    cost.detail += QStringLiteral("a peak of %1 heap bytes, at most %2; ").arg(peakBytes.load()).arg(allowed);
#endif
#ifdef TAVORINE_FUZZ_TIME_LIMIT
    const double seconds = processorSeconds() - start;
    const double allowedSeconds = SecondsPerKiB * double(std::max<size_t>(1, (inputBytes + 1023) / 1024));
    cost.overTime = seconds > allowedSeconds;
    cost.detail += QStringLiteral("%1 ms of processor time, at most %2 ms; ").arg(seconds * 1000).arg(allowedSeconds * 1000);
#endif
    cost.detail += QStringLiteral("for %1 input bytes").arg(qulonglong(inputBytes));
    return cost;
}

} // namespace

void CheckReadLimits(size_t inputBytes, const char *what, const std::function<void()> &read)
{
    Cost cost = measure(inputBytes, read);
    if (cost.overTime)
        cost = measure(inputBytes, read);
    FuzzCheck(!cost.overTime && !cost.overMemory, what, cost.detail);
}
