#pragma once

#include <QString>
#include <QtGlobal>

// Tells one state of a file from another without reading it: the volume it lives on and its
// number there (a POSIX device and inode; a Windows volume serial number and file index),
// its size and the time it was last written; or that there is no file at all. Any program
// that writes the file, in place or by putting a new file in its place, changes it.
struct FileIdentity
{
    bool exists = false;
    quint64 volume = 0;
    quint64 fileIndex = 0; // the file's number on its volume
    qint64 size = 0;
    qint64 modifiedNanoseconds = 0;

    // The file that path names, links followed; no file when it cannot be looked at.
    static FileIdentity ofPath(const QString &path);

    friend bool operator==(const FileIdentity &a, const FileIdentity &b)
    {
        return a.exists == b.exists && a.volume == b.volume && a.fileIndex == b.fileIndex && a.size == b.size
               && a.modifiedNanoseconds == b.modifiedNanoseconds;
    }
    friend bool operator!=(const FileIdentity &a, const FileIdentity &b) { return !(a == b); }
};
