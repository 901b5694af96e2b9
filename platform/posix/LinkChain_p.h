#pragma once

#include "platform/posix/DurableFileCalls_p.h"

#include <QByteArray>
#include <QVector>

// Where a chain of symbolic links ends: the first name along it that is no link, which
// need not exist. A path that is no link ends at itself. Paths are the system's bytes, so
// that names in any encoding are followed exactly. A name that cannot exist, because a
// folder on its way is a file, ends the chain like a missing one.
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

    // The first link on the way that belongs neither to root nor to endOwner, the owner of the
    // file at the end; nullptr when there is none. Anyone may make a link in a folder of their
    // own to any file; one followed by a program that can write more than its maker (root,
    // above all) would let its maker write what they may not. A link is trusted only where its
    // maker could have written the file at its end themselves.
    const Link *untrustedLink(uint endOwner) const;
};
LinkChainEnd FollowLinkChain(DurableFile::SystemCalls &calls, const QByteArray &path);
