#pragma once

#include "platform/FileIdentity.h"

#include <QString>

// The name of the temporary file that a replacement (DurableFile.h) writes beside the file
// it replaces: ".FILE.tavorine-RANDOM-MARK.tmp". RANDOM is eight random hexadecimal digits;
// MARK, sixteen more, is drawn from RANDOM and from the temporary file's own identity (its
// volume and its number there). A copy of a temporary file, one brought from elsewhere or a
// user's file of that form has other numbers, so its mark does not fit: the mark proves
// which files a writer of this program made, and only such files are ever removed as
// leftovers. The mark needs the file, so a temporary file is first made, or named, under
// the name without it, ".FILE.tavorine-RANDOM.tmp", and given the marked one at once.
//
// Names are the system's own: POSIX names are bytes, handed over one character for each
// byte (QString::fromLatin1, whose toLatin1() gives the same bytes back), and compared
// exactly; Windows names are compared without regard to case, as Windows compares them.
namespace TemporaryName {

// A new random part.
QString newRandom();

// The name for fileName's temporary file before it has its mark.
QString unmarked(const QString &fileName, const QString &random);

// The marked name for fileName's temporary file whose identity is given.
QString marked(const QString &fileName, const QString &random, const FileIdentity &identity);

// What every temporary name of fileName matches, marked or not, as a wildcard pattern for
// a folder search ('*' standing for any characters).
QString pattern(const QString &fileName);

// Whether name has the form of a marked temporary name of fileName.
bool hasMarkedForm(const QString &name, const QString &fileName, Qt::CaseSensitivity names);

// Whether name is the marked temporary name of fileName that fits the file with identity:
// a file that a writer of this program made.
bool isMarked(const QString &name, const QString &fileName, const FileIdentity &identity, Qt::CaseSensitivity names);

} // namespace TemporaryName
