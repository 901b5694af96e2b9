#pragma once

// What a file that replaces another takes over from it, so that a save changes the book's
// bytes and nothing else: its owner and group, its mode, its POSIX access control list and
// its extended attributes. The access control list is copied as the extended attribute in
// which the system keeps it (system.posix_acl_access), byte for byte, so that no ACL library
// is needed and every entry, the named users' among them, stays as it was.

#include "platform/posix/DurableFileCalls_p.h"

#include <QByteArray>
#include <QString>
#include <QVector>

#include <optional>
#include <sys/stat.h>

struct FileAttributes
{
    struct Extended
    {
        QByteArray name;
        QByteArray value;
    };

    bool kept = false; // read from a file that is there, whose every permission the new one must hold
    mode_t mode = 0600;
    std::optional<uid_t> owner; // given to the new file when the writer is not its owner
    std::optional<gid_t> group;
    QVector<Extended> extended; // user.*, security.*, trusted.* and the access control list
    bool hasAccessList = false;
};

// The attributes of the file at path, which status describes (links followed). Returns 0 or
// the system's error number; a file system without extended attributes has none.
int ReadAttributes(DurableFile::SystemCalls &calls, const QByteArray &path, const struct stat &status,
                   FileAttributes &attributes);

// The attributes of a new file made by this process in a folder that status describes. A
// file that root makes in another user's folder belongs to that user, as if they had made it
// (root running with a user's HOME, as sudo without -H leaves it); elsewhere a new file is
// the writer's own. Either way it may be read and written by its owner alone.
FileAttributes NewFileAttributes(DurableFile::SystemCalls &calls, const struct stat &folder);

// Gives the open file the attributes, the owner first, since a change of owner clears the
// set-user-ID and set-group-ID bits; an access control list that the file took from its
// folder goes when the attributes have none. Extended attributes in security.* are kept where
// the process may set them. Returns an empty string, or why an attribute could not be kept,
// as a phrase. A file system that holds no modes, owners or extended attributes (FAT, SMB)
// gives every file the same: a file there that took none of them still holds all the old
// one held, and so is no loss.
QString GiveAttributes(DurableFile::SystemCalls &calls, int file, const FileAttributes &attributes);
