#pragma once

#include <QByteArrayView>
#include <QString>

// UTF-8 bytes as text, every character kept. QString::fromUtf8 drops a byte-order mark at
// the start, which is right for a file but loses a character of a field or value that
// begins with one (a CSV's header cell can bring it into a text).
inline QString Utf8Text(QByteArrayView bytes)
{
    if (bytes.startsWith("\xEF\xBB\xBF"))
        return QChar(0xFEFF) + QString::fromUtf8(bytes.sliced(3));
    return QString::fromUtf8(bytes);
}
