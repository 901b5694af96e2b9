#include "platform/LargeMemory.h"

// Windows gives large pages only to a program that holds the privilege to lock memory, and
// only through VirtualAlloc, which Qt's containers do not use: buffers keep the size asked
// for and the system's ordinary pages.

qsizetype LargeBufferCapacity(qsizetype bytes)
{
    return bytes;
}

void PreferLargePages(const void *, qsizetype) {}
