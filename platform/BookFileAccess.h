#pragma once

// What the reader of the phone book asks of the system: to open the file a path names for
// reading (links followed), to tell an ordinary file from anything else, to read bytes at a
// place in it, to take the open file's identity, and to create a missing file without ever
// emptying one that is there. Failures come as the system's error number and its reason.

#include "platform/FileIdentity.h"

#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace BookFileAccess {

struct SystemError
{
    int number = 0; // the system's error number; 0 when there was none
    QString reason; // the system's reason, as a phrase
};

enum class FileKind { Ordinary, Folder, NamedPipe, Socket, Device, Other };

// A file open for reading only; closed when it goes.
class ReadableFile
{
public:
    virtual ~ReadableFile() = default;

    // The open file's identity, once it has been left unchanged for quietMilliseconds. It is
    // taken only once the system's clock has passed the file's last change, so that any write
    // after it changes the identity, even one in the same tick of the clock that stamps the
    // files. A change seen while it waits ends the wait, with the changed identity. Nothing
    // when the file was written again all through a wait a little longer than
    // quietMilliseconds: it is being written.
    virtual std::optional<FileIdentity> identity(int quietMilliseconds = 0) = 0;

    // Reads up to size bytes from offset on. Returns how many were read, 0 past the end of
    // the file, or -1 with error set.
    virtual qint64 readAt(qint64 offset, char *into, qint64 size, SystemError &error) = 0;
};

struct Opening
{
    enum Outcome {
        Opened,            // file is open
        Missing,           // nothing is there, nor a link
        LinkToNothing,     // a link, or a chain of links, ends at linkEnd, where nothing is
        UntrustedLink,     // the link at link, to linkEnd, belongs neither to root nor to the file's owner
        NotAnOrdinaryFile, // kind says what is there; it was not opened, or opened without waiting
        Failed,            // error says why
    };
    Outcome outcome = Failed;
    std::unique_ptr<ReadableFile> file;
    FileKind kind = FileKind::Ordinary;
    QString link;
    QString linkEnd;
    SystemError error;
};

// Opens what path names for reading, following links, and never in a way that could block
// (a named pipe or a device swapped in at the last moment is told apart, not waited on).
// A link is followed only where it belongs to root or to the owner of the file at the end of
// the chain, so that nobody can point the program at a file they may not write themselves.
Opening openForReading(const QString &path);

enum class Creation { Created, AlreadyThere, Failed };

// Creates an empty file, readable and writable by its owner alone, where there is none, and
// never empties one that is there, also when it appears just now (AlreadyThere, also for a
// link in the way). With Created, identity is the new file's; with Failed, error says why.
Creation createEmpty(const QString &path, FileIdentity &identity, SystemError &error);

// Waits before the reader reads again a file that changed while it was read, so that its
// writer can finish; through the save's seam, so that tests need not wait.
void pauseBeforeReadingAgain(int milliseconds);

// Makes openForReading() hand each file it opens to wrap and return what wrap returns,
// so that a test can stand between the reader and the file; an empty function ends it.
using FileWrapper = std::function<std::unique_ptr<ReadableFile>(std::unique_ptr<ReadableFile>)>;
void wrapOpenedFilesForTesting(FileWrapper wrap);

} // namespace BookFileAccess
