#pragma once

#include <QtGlobal>

// A full book's bytes are megabytes, written once, as the book is read. Mapped 4 KB at a
// time, each page costs a fault when it is first written, and where that is slow (in a
// virtual machine most of all) the faults cost more than the reading itself; in the
// system's large pages a few faults map the lot. Both functions are hints: memory works the
// same without them, and where the system has no such pages they change nothing.

// The capacity to reserve for a buffer that needs at least bytes: for a buffer of a
// megabyte or more, as much more as lets its allocation span whole large pages.
qsizetype LargeBufferCapacity(qsizetype bytes);

// Asks the system to map the memory that holds [data, data + bytes) in large pages as it is
// first written. Call it before the memory is written.
void PreferLargePages(const void *data, qsizetype bytes);
