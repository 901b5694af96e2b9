#pragma once

#include "platform/FileIdentity.h"

#include <QString>

// The name of the temporary file that a replacement (DurableFile.h) writes beside the file
// it replaces: ".FILE.tavorine-RANDOM-MARK.tmp". RANDOM is eight random hexadecimal digits;
// MARK, sixteen more, is drawn from RANDOM, from the whole of FILE and from an identity that
// the writer and the clearing both read (its volume and its number there): on POSIX the
// folder's, so that a temporary file is made under its marked name and is proved a writer's
// of this program from the moment it exists; on Windows the temporary file's own, given at
// once to a file made under the name without the mark. A user's file of that form, or a
// temporary file copied or moved from elsewhere, has another mark, and only files whose mark
// fits are ever removed as leftovers.
//
// A file name too long to leave room for the rest within the longest name that both systems
// take (255) is cut short in the temporary's; the mark, drawn from the whole name, still
// tells the temporaries of two such names apart.
//
// Names are the system's own: POSIX names are bytes, handed over one character for each
// byte (QString::fromLatin1, whose toLatin1() gives the same bytes back), and compared
// exactly; Windows names are compared without regard to case, as Windows compares them.
namespace TemporaryName {

// The longest file name, in bytes on POSIX and in UTF-16 units on Windows.
constexpr int LongestName = 255;

// A new random part.
QString newRandom();

// The name for fileName's temporary file before it has its mark (Windows only).
QString unmarked(const QString &fileName, const QString &random);

// The marked name for fileName's temporary file, with the mark drawn from the identity.
QString marked(const QString &fileName, const QString &random, const FileIdentity &identity);

// What every temporary name of fileName matches, marked or not, as a wildcard pattern for
// a folder search ('*' standing for any characters).
QString pattern(const QString &fileName);

// Whether name has the form of a marked temporary name of fileName.
bool hasMarkedForm(const QString &name, const QString &fileName, Qt::CaseSensitivity names);

// Whether name is the marked temporary name of fileName whose mark fits the identity:
// a file that a writer of this program made.
bool isMarked(const QString &name, const QString &fileName, const FileIdentity &identity, Qt::CaseSensitivity names);

} // namespace TemporaryName
