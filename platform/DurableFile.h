#pragma once

#include "platform/FileIdentity.h"

#include <QByteArray>
#include <QString>

#include <optional>

namespace DurableFile {

// Replaces a file with new bytes, so that whatever happens at any moment (a full disk, a
// crash, a power cut) the file holds either its old contents or the new ones, whole.
//
// The bytes go to a temporary file in the file's own folder, which is written to the last
// byte, synced to disk, closed, and then renamed over the file; then the folder is synced,
// so that the rename is on the disk too. Where the file system allows, the temporary file
// has no name while it is written, so a crash leaves nothing behind; it is given one only
// just before the rename. Elsewhere it is given a name from the start. Either name carries
// a mark that proves it a writer's of this program, which no file a user makes and no copy
// brought from elsewhere carries; each replacement first removes the marked files that a
// crashed writer left, but never one that a running writer holds (writers keep a lock on
// their temporary file), and never any other file.
//
// Replacements of files in one folder take turns: each holds a lock on the folder from
// before it looks at what is there until its rename is done, so that a replacement that
// expects a file sees what another copy of the program put there just before. A program
// that does not take the lock is caught by the check of the file's identity alone.
//
// A link, or a chain of links, is followed to the file at its end, which gets the bytes;
// the links stay as they are. A file that exists keeps its permissions and, where the
// system allows, its owner and group; a new file may be read and written by its owner alone.
struct Result
{
    enum Kind {
        Replaced,            // the file holds the new bytes, on the disk
        ReplacedUnconfirmed, // the file holds the new bytes, but the folder sync failed
        ChangedMeanwhile,    // the file was not the expected one just before the rename; nothing written
        Busy,                // another writer held the folder's lock for LockWaitSeconds; nothing written
        Failed,              // nothing written: the file is as it was, and no temporary file is left
    };
    Kind kind = Replaced;
    int error = 0;         // the system's error number with ReplacedUnconfirmed and Failed
    QString reason;        // the system's reason for error, as a phrase
    FileIdentity identity; // the file now in place: the new one, or with ChangedMeanwhile the one found
};

// How long a replacement waits for another writer's turn before it gives up.
constexpr int LockWaitSeconds = 5;

// With expected, the file is replaced only while it still is the one expected (or, for an
// identity of no file, while there is none), which is checked under the folder's lock.
Result replace(const QString &path, const QByteArray &bytes, const std::optional<FileIdentity> &expected = {});

} // namespace DurableFile
