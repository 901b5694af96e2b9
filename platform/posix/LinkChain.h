#pragma once

#include <QByteArray>

// Where a chain of symbolic links ends: the first name along it that is no link, which
// need not exist. A path that is no link ends at itself. Paths are the system's bytes, so
// that names in any encoding are followed exactly. A name that cannot exist, because a
// folder on its way is a file, ends the chain like a missing one.
struct LinkChainEnd
{
    QByteArray path;
    int error = 0; // the system's error number when the chain cannot be followed (ELOOP, EACCES, ...)
};
LinkChainEnd FollowLinkChain(const QByteArray &path);
