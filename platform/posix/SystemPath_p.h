#pragma once

// Paths as this system names files: by bytes, which need not be UTF-8 (a folder copied
// from an older system, or named by a program in another encoding). Qt's own conversion
// (QFile::decodeName) puts U+FFFD in place of what is not UTF-8, after which the path names
// no file at all. These two keep every byte: a byte that is no part of UTF-8 becomes a lone
// surrogate, U+DC80 to U+DCFF, in the text, and that byte again on the way back, as Python's
// "surrogateescape" does. Text from valid UTF-8 is the text Qt gives, and shows as it does;
// such a byte shows as a replacement character.

#include <QByteArray>
#include <QString>

QString PathFromSystem(const QByteArray &bytes);
QByteArray SystemPath(const QString &path);
