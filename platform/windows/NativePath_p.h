#pragma once

#include <QString>

#include <string>

// A path as Windows' wide-character file calls take it: ExtendedLengthPath's form.
std::wstring NativePath(const QString &path);

// The path in the form that reaches past the 260 characters of MAX_PATH on every Windows,
// long-path setting or not: "\\?\C:\folder\file", or "\\?\UNC\server\share\file" for a
// share. Windows takes such a path as it stands, so it is first made what Windows would
// have made of the path as given: absolute (against the current folder), with backslashes,
// without "." and ".." (GetFullPathNameW). A path already in that form, and a device path
// ("\\.\NUL", "\\.\pipe\..."), stays as it is.
QString ExtendedLengthPath(const QString &path);
