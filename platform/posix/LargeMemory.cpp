#include "platform/LargeMemory.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cstdint>

namespace {

// The large page of x86-64 and of most ARM systems.
constexpr qsizetype LargePage = qsizetype(2) << 20;

// Below this a buffer gains too little to be worth a large page.
constexpr qsizetype LargeBufferAbove = LargePage / 2;

#ifdef MADV_HUGEPAGE
// Linux's MADV_COLLAPSE (6.1 and later; older systems refuse it), which the C library's
// headers may not name yet.
constexpr int CollapseIntoLargePages = 25;
#endif

} // namespace

qsizetype LargeBufferCapacity(qsizetype bytes)
{
    // malloc gives a buffer this large a mapping of its own, headed by its own and the
    // container's bookkeeping, and Linux places a mapping whose length is a whole number of
    // large pages on a large page's boundary. A capacity a page short of such a length, the
    // bookkeeping's page, makes the mapping that length.
    constexpr qsizetype Bookkeeping = 4096;
    if (bytes < LargeBufferAbove)
        return bytes;
    return (bytes + Bookkeeping + LargePage - 1) / LargePage * LargePage - Bookkeeping;
}

void PreferLargePages(const void *data, qsizetype bytes)
{
#ifdef MADV_HUGEPAGE
    if (bytes < LargeBufferAbove)
        return;
    // The advice is given for whole pages; the pages that hold the buffer's ends belong to
    // its mapping too, so the bookkeeping's page is advised with the rest. Each call is a
    // hint, and a refusal changes nothing.
    const auto page = std::uintptr_t(::sysconf(_SC_PAGESIZE));
    const std::uintptr_t first = std::uintptr_t(data) & ~(page - 1);
    const std::uintptr_t end = (std::uintptr_t(data) + std::uintptr_t(bytes) + page - 1) & ~(page - 1);
    ::madvise(reinterpret_cast<void *>(first), end - first, MADV_HUGEPAGE);
    // The bookkeeping was written before the advice could be given, and the small page it
    // took keeps the first large page from being used as the buffer is written; that one is
    // made a large page now, the others as they are first written.
    if (first % LargePage == 0 && end - first >= std::uintptr_t(LargePage))
        ::madvise(reinterpret_cast<void *>(first), LargePage, CollapseIntoLargePages);
#else
    Q_UNUSED(data);
    Q_UNUSED(bytes);
#endif
}
