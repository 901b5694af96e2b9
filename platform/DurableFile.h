#pragma once

#include <QByteArray>
#include <QString>

namespace DurableFile {

// Replaces the file at path with bytes, so that whatever happens at any moment (a full
// disk, a crash, a power cut) the file holds either its old contents or the new ones,
// whole. The bytes go to a temporary file in the same directory, which is written to the
// last byte, synced to disk and renamed over the file; then the directory is synced.
// A file that exists keeps its permissions; a link is followed to the file it names.
// Returns an empty string on success, otherwise the operating system's reason; on
// failure the old file is untouched and no temporary file is left behind.
QString replace(const QString &path, const QByteArray &bytes);

// Tests replace the call that flushes a file's data to disk, to make it fail.
using SyncFunction = int (*)(int fileDescriptor);
void setSyncFunctionForTesting(SyncFunction sync);

} // namespace DurableFile
