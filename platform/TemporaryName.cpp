/*
 * Builds and checks the names of temporary files written beside a file. A name is the dot, the
 * file name cut to fit, a fixed infix, eight random hex digits and, once marked, a dash and
 * sixteen hex digits of a SHA-256 digest over the random part, an identity and the whole file
 * name. isMarked recomputes that digest from a name's own random part and an identity, so only a
 * name whose digits fit both passes.
 */
#include "platform/TemporaryName_p.h"

#include <QCryptographicHash>
#include <QRandomGenerator>

#include <algorithm>

namespace {

const QString Infix = QStringLiteral(".tavorine-");
const QString Suffix = QStringLiteral(".tmp");
constexpr int RandomDigits = 8;
constexpr int MarkDigits = 16;
// 255 less the fixed parts (1 + 10 + 8 + 1 + 16 + 4 = 40) leaves 215 characters of the file name.
const int FileNameRoom = TemporaryName::LongestName - (1 + Infix.size() + RandomDigits + 1 + MarkDigits + Suffix.size());

QString prefix(const QString &fileName)
{
    return QLatin1Char('.') + fileName.left(FileNameRoom) + Infix;
}

QString markOf(const QString &random, const FileIdentity &identity, const QString &fileName)
{
    QCryptographicHash hash(QCryptographicHash::Sha256);
    hash.addData("Tavorine temporary file");
    hash.addData(random.toLatin1());
    // The ':' and '/' keep the numbers apart, so volume 1, index 23 hashes differently from volume
    // 12, index 3.
    hash.addData(QByteArray::number(identity.volume) + ':' + QByteArray::number(identity.fileIndex) + '/');
    hash.addData(fileName.toUtf8());
    // Eight bytes of the digest give sixteen lowercase hex digits.
    return QString::fromLatin1(hash.result().left(MarkDigits / 2).toHex());
}

bool isLowerHex(QStringView digits)
{
    // Only lowercase digits pass, as toHex and QString::number produce, even where names are
    // compared without case.
    return std::all_of(digits.begin(), digits.end(), [](QChar c) {
        return (c >= QLatin1Char('0') && c <= QLatin1Char('9')) || (c >= QLatin1Char('a') && c <= QLatin1Char('f'));
    });
}

} // namespace

namespace TemporaryName {

QString newRandom()
{
    // A 32-bit number has at most eight hex digits; zeros pad it, so 0x3f gives "0000003f".
    return QString::number(QRandomGenerator::global()->generate(), 16).rightJustified(RandomDigits, QLatin1Char('0'));
}

QString unmarked(const QString &fileName, const QString &random)
{
    return prefix(fileName) + random + Suffix;
}

QString marked(const QString &fileName, const QString &random, const FileIdentity &identity)
{
    return prefix(fileName) + random + QLatin1Char('-') + markOf(random, identity, fileName) + Suffix;
}

QString pattern(const QString &fileName)
{
    return prefix(fileName) + QLatin1Char('*') + Suffix;
}

bool hasMarkedForm(const QString &name, const QString &fileName, Qt::CaseSensitivity names)
{
    const QString start = prefix(fileName);
    // The length is checked first, so the character read at the dash's place is always within the
    // name.
    if (name.size() != start.size() + RandomDigits + 1 + MarkDigits + Suffix.size() || !name.startsWith(start, names)
        || !name.endsWith(Suffix, names) || name.at(start.size() + RandomDigits) != QLatin1Char('-'))
        return false;
    return isLowerHex(QStringView(name).mid(start.size(), RandomDigits))
           && isLowerHex(QStringView(name).mid(start.size() + RandomDigits + 1, MarkDigits));
}

bool isMarked(const QString &name, const QString &fileName, const FileIdentity &identity, Qt::CaseSensitivity names)
{
    // A missing file's identity fits no mark.
    if (!identity.exists || !hasMarkedForm(name, fileName, names))
        return false;
    const QString random = name.mid(prefix(fileName).size(), RandomDigits);
    // The mark is drawn again from the name's own random part and compared exactly.
    return QStringView(name).mid(prefix(fileName).size() + RandomDigits + 1, MarkDigits) == markOf(random, identity, fileName);
}

} // namespace TemporaryName
