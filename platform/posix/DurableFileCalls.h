#pragma once

// The POSIX system calls of a replacement (DurableFile.h), and of creating a missing book
// (BookFileAccess.h), that can fail it, one step each, so that tests can make any of them
// fail or do something in between. Each returns what its system call returns, with errno set.

#include <cstddef>
#include <sys/types.h>

namespace DurableFile {

class SystemCalls
{
public:
    virtual ~SystemCalls() = default;
    virtual int createNew(const char *path); // a new file, which must not exist
    virtual int openDirectory(const char *path);
    virtual int lockDirectory(int directory);                // the folder's lock, without waiting
    virtual int openUnnamed(int directory);                  // a new file without a name (O_TMPFILE)
    virtual int openNamed(int directory, const char *name); // a new file, which must not exist
    virtual ssize_t write(int file, const char *data, size_t size);
    virtual int syncData(int file);
    virtual int close(int file);
    virtual int giveName(int unnamedFile, int directory, const char *name);
    virtual int rename(int directory, const char *from, const char *to);
    virtual int syncDirectory(int directory);
};

// The calls in use: the real ones, or a test's.
SystemCalls &systemCalls();

// Makes replacements and creations use calls instead of the real ones until it is given null again.
void useSystemCallsForTesting(SystemCalls *calls);

} // namespace DurableFile
