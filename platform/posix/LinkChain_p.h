#pragma once

#include "platform/posix/DurableFileCalls_p.h"

#include <QByteArray>
#include <QVector>

// Where a path leads once every symbolic link on its way is followed, the folders' links as
// much as the last name's: a path that names the same file, with no link in it, which need
// not exist (from the first missing name on it is the path's own). Each link met is kept, so
// that the rule on whose links are followed covers every one of them. Paths are the system's
// bytes, so that names in any encoding are followed exactly. A name that cannot exist,
// because a folder on its way is a file, ends the walk like a missing one.
struct LinkChainEnd
{
    struct Link
    {
        QByteArray path;   // the link
        QByteArray target; // what it holds, as it holds it
        uint owner = 0; // the user who owns the link itself
    };

    QByteArray path;
    int error = 0;       // the system's error number when the chain cannot be followed (ELOOP, EACCES, ...)
    QVector<Link> links; // the links followed on the way, in order
    bool endsInLink = false; // the last of them stood for the path's last name: the path is a link

    // The first link on the way that belongs neither to root nor to endOwner, the owner of the
    // file at the end; nullptr when there is none. Anyone may make a link in a folder of their
    // own to any file; one followed by a program that can write more than its maker (root,
    // above all) would let its maker write what they may not. A link is trusted only where its
    // maker could have written the file at its end themselves.
    const Link *untrustedLink(uint endOwner) const;
};
LinkChainEnd FollowLinkChain(DurableFile::SystemCalls &calls, const QByteArray &path);
