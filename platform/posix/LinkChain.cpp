#include "platform/posix/LinkChain_p.h"

#include <cerrno>
#include <climits>

namespace {

// The names of a path, without empty ones and ".", in order.
QList<QByteArray> namesOf(const QByteArray &path)
{
    QList<QByteArray> names;
    for (const QByteArray &name : path.split('/'))
        if (!name.isEmpty() && name != ".")
            names.append(name);
    return names;
}

QByteArray joined(const QByteArray &folder, const QByteArray &name)
{
    return folder.isEmpty() ? name : folder == "/" ? "/" + name : folder + '/' + name;
}

} // namespace

LinkChainEnd FollowLinkChain(DurableFile::SystemCalls &calls, const QByteArray &path)
{
    // The kernel gives up on as many links as this in one path too.
    constexpr int MostLinks = 40;
    LinkChainEnd end;
    // The way walked so far, which holds no link; empty while a relative path is at its start.
    QByteArray walked = path.startsWith('/') ? QByteArray("/") : QByteArray();
    QList<QByteArray> left = namesOf(path);
    while (!left.isEmpty()) {
        const QByteArray name = left.takeFirst();
        if (name == "..") {
            // What is walked holds no link, so its parent is the parent on the disk.
            const int slash = walked.lastIndexOf('/');
            if (walked.isEmpty() || walked == ".." || walked.endsWith("/.."))
                walked = joined(walked, name);
            else if (walked != "/")
                walked = slash > 0 ? walked.left(slash) : slash == 0 ? QByteArray("/") : QByteArray();
            continue;
        }
        const QByteArray next = joined(walked, name);
        struct stat status {};
        if (calls.linkStatus(next.constData(), &status) != 0) {
            // Nothing is there, or a folder on the way is a file: the rest names nothing either.
            if (errno != ENOENT && errno != ENOTDIR)
                end.error = errno;
            end.path = next;
            for (const QByteArray &rest : left)
                end.path = joined(end.path, rest);
            return end;
        }
        if (!S_ISLNK(status.st_mode)) {
            walked = next;
            continue;
        }
        if (end.links.size() == MostLinks) {
            end.error = ELOOP;
            return end;
        }
        char target[PATH_MAX];
        const ssize_t size = calls.readLink(next.constData(), target, sizeof target);
        if (size < 0 || size == ssize_t(sizeof target)) {
            end.error = size < 0 ? errno : ENAMETOOLONG;
            return end;
        }
        const QByteArray pointsTo(target, size);
        end.links.append({next, pointsTo, uint(status.st_uid)});
        end.endsInLink = end.endsInLink || left.isEmpty();
        // A relative target is read from the folder that holds the link.
        if (pointsTo.startsWith('/'))
            walked = "/";
        left = namesOf(pointsTo) + left;
    }
    end.path = walked.isEmpty() ? QByteArray(".") : walked;
    return end;
}

const LinkChainEnd::Link *LinkChainEnd::untrustedLink(uint endOwner) const
{
    for (const Link &link : links)
        if (link.owner != 0 && link.owner != endOwner)
            return &link;
    return nullptr;
}
