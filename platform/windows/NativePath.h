#pragma once

#include <QDir>
#include <QString>

#include <string>

// A path as Windows' wide-character calls take it, with backslashes.
inline std::wstring NativePath(const QString &path)
{
    return QDir::toNativeSeparators(path).toStdWString();
}
