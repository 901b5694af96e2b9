#pragma once

#include "platform/FileIdentity.h"

#include <QByteArray>
#include <QString>

#include <optional>
#include <sys/types.h>

namespace DurableFile {

// Replaces a file with new bytes, so that whatever happens at any moment (a full disk, a
// crash, a power cut) the file holds either its old contents or the new ones, whole.
//
// The bytes go to a temporary file in the file's own directory, which is written to the
// last byte, synced to disk, closed, and then renamed over the file; then the directory is
// synced, so that the rename is on the disk too. Where the file system allows, the
// temporary file has no name while it is written, so a crash leaves nothing behind; it is
// given one only just before the rename. Elsewhere it is named ".NAME.RANDOM.tmp"; each
// replacement first removes such files that a crashed writer left, but never one that a
// running writer holds: writers keep a lock on their temporary file, and an unlocked one
// is left over.
//
// A link, or a chain of links, is followed to the file at its end, which gets the bytes;
// the links stay as they are. A file that exists keeps its permissions.
struct Result
{
    enum Kind {
        Replaced,            // the file holds the new bytes, on the disk
        ReplacedUnconfirmed, // the file holds the new bytes, but the directory sync failed
        ChangedMeanwhile,    // the file was not the expected one just before the rename; nothing written
        Failed,              // nothing written: the file is as it was, and no temporary file is left
    };
    Kind kind = Replaced;
    int error = 0;         // the system's error number with ReplacedUnconfirmed and Failed
    QString reason;        // the system's reason for error, as a phrase
    FileIdentity identity; // the file now in place: the new one, or with ChangedMeanwhile the one found

    bool diskFull() const;
};

// With expected, the file is replaced only while it still is the one expected (or, for an
// identity of no file, while there is none), which is checked just before the rename.
Result replace(const QString &path, const QByteArray &bytes, const std::optional<FileIdentity> &expected = {});

// Creates an empty file where there is none, and never empties one that is there, also
// when it appears just now. Returns 0 with the new file's identity, or the system's error
// number (EEXIST when a file or link is in the way).
int createEmpty(const QByteArray &path, FileIdentity &identity);

// The system calls of a replacement, and of a creation, that can fail it, one step each, so that tests can
// make any of them fail. Each returns what its system call returns, with errno set.
class SystemCalls
{
public:
    virtual ~SystemCalls() = default;
    virtual int createNew(const char *path); // a new file, which must not exist
    virtual int openDirectory(const char *path);
    virtual int openUnnamed(int directory);                  // a new file without a name (O_TMPFILE)
    virtual int openNamed(int directory, const char *name); // a new file, which must not exist
    virtual ssize_t write(int file, const char *data, size_t size);
    virtual int syncData(int file);
    virtual int close(int file);
    virtual int giveName(int unnamedFile, int directory, const char *name);
    virtual int rename(int directory, const char *from, const char *to);
    virtual int syncDirectory(int directory);
};

// Makes replace() and createEmpty() use calls instead of the real ones until it is given null again.
void useSystemCallsForTesting(SystemCalls *calls);

} // namespace DurableFile
