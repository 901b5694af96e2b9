/*
 * Makes text storable in the code page by replacing each character the code page cannot encode,
 * either with a question mark or with the nearest spelling it can encode. storableEach walks the
 * text one character at a time, counting a surrogate pair as one, and asks the replacement only
 * for characters that fail canEncode. nearest tries a fixed table of plain forms first, then the
 * letters left by compatibility decomposition with marks dropped, and otherwise gives a question
 * mark.
 */
#include "book/StorableText.h"

#include "platform/AnsiCodePage.h"

#include <QHash>

namespace {

// Letters and signs that no decomposition takes apart, with the spelling that stands for them.
const QHash<char32_t, QString> &plainForms()
{
    static const QHash<char32_t, QString> forms = {
        {U'Ł', QStringLiteral("L")},  {U'ł', QStringLiteral("l")},   {U'Ø', QStringLiteral("O")},
        {U'ø', QStringLiteral("o")},  {U'Đ', QStringLiteral("D")},   {U'đ', QStringLiteral("d")},
        {U'Ð', QStringLiteral("D")},  {U'ð', QStringLiteral("d")},   {U'Ħ', QStringLiteral("H")},
        {U'ħ', QStringLiteral("h")},  {U'ı', QStringLiteral("i")},   {U'Ŧ', QStringLiteral("T")},
        {U'ŧ', QStringLiteral("t")},  {U'ß', QStringLiteral("ss")},  {U'ẞ', QStringLiteral("SS")},
        {U'Æ', QStringLiteral("AE")}, {U'æ', QStringLiteral("ae")},  {U'Œ', QStringLiteral("OE")},
        {U'œ', QStringLiteral("oe")}, {U'Þ', QStringLiteral("Th")},  {U'þ', QStringLiteral("th")},
        {U'ĸ', QStringLiteral("k")},  {U'ſ', QStringLiteral("s")},   {U'Ŋ', QStringLiteral("N")},
        {U'ŋ', QStringLiteral("n")},  {U'‘', QStringLiteral("'")},   {U'’', QStringLiteral("'")},
        {U'‚', QStringLiteral(",")},  {U'‛', QStringLiteral("'")},   {U'“', QStringLiteral("\"")},
        {U'”', QStringLiteral("\"")}, {U'„', QStringLiteral("\"")},  {U'‟', QStringLiteral("\"")},
        {U'‹', QStringLiteral("<")},  {U'›', QStringLiteral(">")},   {U'«', QStringLiteral("<<")},
        {U'»', QStringLiteral(">>")}, {U'‐', QStringLiteral("-")},   {U'‑', QStringLiteral("-")},
        {U'‒', QStringLiteral("-")},  {U'–', QStringLiteral("-")},   {U'—', QStringLiteral("-")},
        {U'―', QStringLiteral("-")},  {U'−', QStringLiteral("-")},   {U'…', QStringLiteral("...")},
        {U'•', QStringLiteral("*")},  {U'\u00A0', QStringLiteral(" ")},
    };
    return forms;
}

QString nearest(const QString &character)
{
    // A character is one code unit or a surrogate pair, as storableEach cuts it; a pair is joined
    // into its code point for the table lookup.
    const char32_t code = character.size() == 2 ? QChar::surrogateToUcs4(character[0], character[1])
                                                : char32_t(character[0].unicode());
    const auto plain = plainForms().find(code);
    // A plain form is used only when the code page can store it as well.
    if (plain != plainForms().end() && AnsiCodePage::canEncode(*plain))
        return *plain;
    QString letters;
    // Compatibility decomposition splits é into e and a combining accent; dropping the marks
    // leaves e.
    for (const QChar c : character.normalized(QString::NormalizationForm_KD)) {
        if (!c.isMark())
            letters.append(c);
    }
    // A character that decomposition leaves unchanged, or that is made of marks only, is not taken
    // as its own replacement and falls through to "?".
    if (!letters.isEmpty() && letters != character && AnsiCodePage::canEncode(letters))
        return letters;
    return QStringLiteral("?");
}

} // namespace

namespace {

// The text with each character that the code page cannot store, one outside the BMP included,
// replaced by what replacement gives for it.
template <typename Replacement>
QString storableEach(const QString &text, Replacement replacement)
{
    // Text the code page stores whole is returned as it stands, with no walk character by
    // character.
    if (AnsiCodePage::canEncode(text))
        return text;
    QString stored;
    stored.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        // A high surrogate is joined with the low one after it; a lone surrogate is tried as a
        // character of its own.
        const bool pair = text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate();
        const QString character = text.mid(i, pair ? 2 : 1);
        i += pair;
        stored += AnsiCodePage::canEncode(character) ? character : replacement(character);
    }
    return stored;
}

} // namespace

QString StorableWithQuestionMarks(const QString &text)
{
    // One "?" a character on every system, where a code page's own conversion may give one for
    // each half of a pair.
    return storableEach(text, [](const QString &) { return QStringLiteral("?"); });
}

QString StorableWithNearestLetters(const QString &text)
{
    return storableEach(text, nearest);
}
