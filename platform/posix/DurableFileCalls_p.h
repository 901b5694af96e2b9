#pragma once

// The POSIX system calls of a replacement (DurableFile.h) and of keeping the file it
// replaces, of opening a book and creating a missing one (BookFileAccess.h) and of the walk
// along the book's links, one step each, so that tests can make any of them fail or do
// something in between; who the process acts as, so that tests can act as another user; and
// the clocks of the waits for the folder's lock and for a file to be left alone, so that
// tests need not wait them out. Each call returns what its system call returns, with errno set.

#include <QByteArrayList>
#include <QtGlobal>

#include <cstddef>
#include <sys/stat.h>
#include <sys/types.h>

namespace DurableFile {

class SystemCalls
{
public:
    virtual ~SystemCalls() = default;
    virtual int createNew(const char *path); // a new file, which must not exist
    virtual int openForReading(const char *path); // neither following a link nor blocking
    virtual int openDirectory(const char *path); // not through a link at its last name
    virtual int makeDirectory(const char *path, mode_t mode);
    virtual int lockDirectory(int directory);                // the folder's lock, without waiting
    virtual int status(const char *path, struct stat *into); // the file at the end of the path's links
    virtual int mayWrite(const char *path);                  // whether this user may write the file
    virtual int listDirectory(int directory, QByteArrayList &names);
    virtual int openLeftover(int directory, const char *name); // for reading, neither following a link nor blocking
    virtual int openUnnamed(int directory);                  // a new file without a name (O_TMPFILE)
    virtual int openNamed(int directory, const char *name); // a new file, which must not exist
    virtual int lockFile(int file);                          // a writer's lock on its temporary file, without waiting
    virtual int fileStatus(int file, struct stat *into);
    virtual int nameStatus(int directory, const char *name, struct stat *into); // the name itself, no link followed
    virtual int linkStatus(const char *path, struct stat *into);                 // the name itself, no link followed
    virtual ssize_t readLink(const char *path, char *into, size_t size);
    virtual ssize_t listAttributes(const char *path, char *into, size_t size); // extended attributes' names
    virtual ssize_t readAttribute(const char *path, const char *name, char *into, size_t size);
    virtual int giveAttribute(int file, const char *name, const char *value, size_t size);
    virtual int removeAttribute(int file, const char *name);
    virtual int giveOwner(int file, uid_t owner, gid_t group);
    virtual int giveMode(int file, mode_t mode);
    virtual ssize_t write(int file, const char *data, size_t size);
    virtual ssize_t readAt(int file, char *into, size_t size, off_t offset);
    virtual int syncData(int file);
    virtual int duplicate(int file); // another descriptor of the open file, which shares its lock
    virtual int close(int file);
    virtual int giveName(int unnamedFile, int directory, const char *name);
    virtual int rename(int directory, const char *from, const char *to);
    virtual int makeLink(int directory, const char *existing, const char *name); // a second name of the file, no link followed
    virtual ssize_t read(int file, char *into, size_t size);
    virtual int remove(int directory, const char *name);
    virtual int syncDirectory(int directory);

    // The user and group the process acts as.
    virtual uid_t effectiveUser();
    virtual gid_t effectiveGroup();

    // The clocks of the waits: a steady time in nanoseconds for the folder's lock, the time
    // of day with which the system stamps the files it writes, and a pause.
    virtual qint64 steadyNanoseconds();
    virtual qint64 fileClockNanoseconds();
    virtual void pause(int milliseconds);
};

// The calls in use: the real ones, or a test's.
SystemCalls &systemCalls();

// Makes replacements and creations use calls instead of the real ones until it is given null again.
void useSystemCallsForTesting(SystemCalls *calls);

} // namespace DurableFile
