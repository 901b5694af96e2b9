#pragma once

#include "platform/FileIdentity.h"

#include <QByteArray>
#include <QFileInfo>
#include <QString>

#include <optional>

namespace DurableFile {

// Replaces a file with new bytes, so that whatever happens at any moment (a full disk, a
// crash, a power cut, a killed program) the file holds either its old contents or the new
// ones, whole. What every system's form guarantees (each form's file says how):
// - The bytes go to a temporary file in the file's own folder, written whole and flushed to
//   the disk before it takes the file's place in one step. A failed step leaves the file as
//   it was and no temporary file behind.
// - A temporary file that a killed writer left carries a mark (TemporaryName_p.h) that no file a
//   user makes and no copy brought from elsewhere carries; a later replacement removes it,
//   but never one that a running writer still holds, and never any other file.
// - Copies of the program take turns to replace a file: a replacement that expects a file
//   sees what another copy put there just before, and one that cannot have its turn within
//   LockWaitSeconds writes nothing. A program that does not take turns is caught by the check
//   of the file's identity just before the file is replaced.
// - A link is followed to the file at its end, which gets the bytes; the link stays a link.
// - A file that exists keeps who may read and write it, or is not replaced and the result
//   says why; a new file may be read and written by its owner alone.
// - Where asked, the file replaced stays beside the new one under previousName(), with all it
//   had (owner, mode, access list, attributes), replacing the one kept before. It gets that
//   name before the new file takes its place, in the same durable way, so that at every moment
//   the name holds one whole earlier file or, where there has been no replacement yet,
//   nothing. Where it cannot be kept, the file is not replaced and the result says why.
struct Result
{
    enum Kind {
        Replaced,            // the file holds the new bytes, on the disk
        ReplacedUnconfirmed, // the file holds the new bytes, but the system could not confirm they reached the disk
        ChangedMeanwhile,    // the file was not the expected one just before the rename; nothing written
        Busy,                // another copy's turn lasted LockWaitSeconds; nothing written
        Failed,              // nothing written: the file is as it was, and no temporary file is left
    };
    Kind kind = Replaced;
    int error = 0;         // the system's error number with ReplacedUnconfirmed and Failed
    QString reason;        // the system's reason for error, as a phrase
    FileIdentity identity; // the file now in place: the new one, or with ChangedMeanwhile the one found
};

// How long a replacement waits for another writer's turn before it gives up.
constexpr int LockWaitSeconds = 5;

// Whether a replacement keeps the file it replaces (see Result).
enum class Previous { Dropped, Kept };

// What sets a file that the user saves for other programs apart from the book.
struct Options
{
    // A new file gets the permissions that the user's umask leaves (POSIX), as the files that
    // other programs save do, instead of its owner's alone.
    bool newFileFollowsUmask = false;
    // When not empty, the temporary files are named for this name instead of the file's, so
    // that a later replacement of any file under the same name clears what a killed one
    // left, whatever file it was writing. Replacements under the same name take turns.
    QString temporariesFor;
    // Kept: the file replaced stays under previousName() beside it, as PhoneBook.bak.
    Previous previous = Previous::Dropped;
};

// With expected, the file is replaced only while it still is the one expected (or, for an
// identity of no file, while there is none), which is checked under the folder's lock.
Result replace(const QString &path, const QByteArray &bytes, const std::optional<FileIdentity> &expected = {},
               const Options &options = {});

// The name under which a file named fileName keeps what its last replacement replaced: its
// extension made ".bak" (PhoneBook.dat: PhoneBook.bak).
inline QString previousName(const QString &fileName)
{
    const QString name = QFileInfo(fileName).completeBaseName() + QStringLiteral(".bak");
    return name.compare(fileName, Qt::CaseInsensitive) == 0 || name == QLatin1String(".bak")
               ? fileName + QStringLiteral(".bak")
               : name;
}

// Where the file that path names keeps what its last replacement replaced: beside the file at
// the end of path's links, which is the one replaced. The path is absolute.
QString previousPath(const QString &path);

} // namespace DurableFile
