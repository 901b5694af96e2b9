#pragma once

#include <QByteArray>
#include <QString>

namespace DurableFile {

// Replaces the file at path with bytes, so that whatever happens at any moment (a full
// disk, a crash, a power cut) the file holds either its old contents or the new ones,
// whole. The bytes go to a temporary file in the same directory, which is written to the
// last byte, synced to disk and renamed over the file; then the directory is synced.
// A file that exists keeps its permissions; a link is followed to the file it names.
// When the replacement fails before the rename, the old file is untouched and no temporary
// file is left behind. A failure to sync the directory after the rename is reported as a
// failure too, although the file then already holds the new contents.
struct Result
{
    int error = 0;  // the system's error number; 0 on success
    QString reason; // the system's reason, as a phrase; empty on success

    bool ok() const { return reason.isEmpty(); }
    bool diskFull() const;
};
Result replace(const QString &path, const QByteArray &bytes);

// Tests replace the call that flushes a file's data to disk, to make it fail.
using SyncFunction = int (*)(int fileDescriptor);
void setSyncFunctionForTesting(SyncFunction sync);

} // namespace DurableFile
