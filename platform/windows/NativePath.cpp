#include "platform/windows/NativePath_p.h"

#include <QDir>

#include <windows.h>

namespace {

const QString ExtendedPrefix = QStringLiteral("\\\\?\\");
const QString ExtendedUncPrefix = QStringLiteral("\\\\?\\UNC\\");
const QString DevicePrefix = QStringLiteral("\\\\.\\");
const QString UncPrefix = QStringLiteral("\\\\");

bool isInSystemForm(const QString &path)
{
    return path.startsWith(ExtendedPrefix) || path.startsWith(DevicePrefix)
           || path.startsWith(QLatin1String("\\??\\"));
}

// The absolute path that Windows would have opened for path, or an empty text.
QString fullPath(const QString &path)
{
    const std::wstring given = path.toStdWString();
    const DWORD room = GetFullPathNameW(given.c_str(), 0, nullptr, nullptr);
    if (room == 0)
        return {};
    std::wstring full(room, L'\0');
    const DWORD length = GetFullPathNameW(given.c_str(), room, full.data(), nullptr);
    if (length == 0 || length >= room)
        return {};
    return QString::fromWCharArray(full.data(), int(length));
}

} // namespace

QString ExtendedLengthPath(const QString &path)
{
    const QString native = QDir::toNativeSeparators(path);
    if (native.isEmpty() || isInSystemForm(native))
        return native;
    const QString full = fullPath(native);
    if (full.isEmpty())
        return native; // the call that takes it reports what is wrong with it
    if (isInSystemForm(full)) // a device name such as "NUL", wherever it stands
        return full;
    if (full.startsWith(UncPrefix))
        return ExtendedUncPrefix + full.mid(UncPrefix.size());
    return ExtendedPrefix + full;
}

std::wstring NativePath(const QString &path)
{
    return ExtendedLengthPath(path).toStdWString();
}
