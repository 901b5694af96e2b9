#include "platform/posix/LinkChain.h"

#include <cerrno>
#include <climits>
#include <sys/stat.h>
#include <unistd.h>

LinkChainEnd FollowLinkChain(const QByteArray &path)
{
    // The kernel gives up on chains longer than this too.
    constexpr int MostLinks = 40;
    QByteArray current = path;
    for (int followed = 0; followed <= MostLinks; ++followed) {
        struct stat status {};
        if (::lstat(current.constData(), &status) != 0)
            return errno == ENOENT || errno == ENOTDIR ? LinkChainEnd{current} : LinkChainEnd{current, errno};
        if (!S_ISLNK(status.st_mode))
            return {current};
        char target[PATH_MAX];
        const ssize_t size = ::readlink(current.constData(), target, sizeof target);
        if (size < 0)
            return {current, errno};
        if (size == ssize_t(sizeof target))
            return {current, ENAMETOOLONG};
        const QByteArray next(target, size);
        // A relative target is read from the directory that holds the link.
        const int slash = current.lastIndexOf('/');
        current = next.startsWith('/') || slash < 0 ? next : current.left(slash + 1) + next;
    }
    return {current, ELOOP};
}
