#include "platform/posix/LinkChain_p.h"

#include <cerrno>
#include <climits>

LinkChainEnd FollowLinkChain(DurableFile::SystemCalls &calls, const QByteArray &path)
{
    // The kernel gives up on chains longer than this too.
    constexpr int MostLinks = 40;
    LinkChainEnd end;
    end.path = path;
    for (int followed = 0; followed <= MostLinks; ++followed) {
        struct stat status {};
        if (calls.linkStatus(end.path.constData(), &status) != 0) {
            if (errno != ENOENT && errno != ENOTDIR)
                end.error = errno;
            return end;
        }
        if (!S_ISLNK(status.st_mode))
            return end;
        char target[PATH_MAX];
        const ssize_t size = calls.readLink(end.path.constData(), target, sizeof target);
        if (size < 0 || size == ssize_t(sizeof target)) {
            end.error = size < 0 ? errno : ENAMETOOLONG;
            return end;
        }
        const QByteArray next(target, size);
        end.links.append({end.path, next, uint(status.st_uid)});
        // A relative target is read from the directory that holds the link.
        const int slash = end.path.lastIndexOf('/');
        end.path = next.startsWith('/') || slash < 0 ? next : end.path.left(slash + 1) + next;
    }
    end.error = ELOOP;
    return end;
}

const LinkChainEnd::Link *LinkChainEnd::untrustedLink(uint endOwner) const
{
    for (const Link &link : links)
        if (link.owner != 0 && link.owner != endOwner)
            return &link;
    return nullptr;
}
