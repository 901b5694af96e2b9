/*
 * Turns the many ways a date is typed into "YYYY-MM-DD", "--MM-DD" or an empty text. ReadDate
 * trims the text, tries the two fixed-width forms by hand, then tries its patterns in a fixed
 * order. Every pattern's numbers pass through asDate, which alone decides whether the day exists.
 * Slashed numbers go through slashed, which consults the user's locale only when the order is
 * ambiguous.
 */
#include "contacts/ContactDates.h"

#include <QDate>
#include <QLocale>
#include <QRegularExpression>

#include <optional>

namespace {

QString asDate(int year, int month, int day)
{
    // 2000 is a leap year, so 2/29 passes, while 2/30 or month 13 gives an empty text.
    if (year == 0) // no year: any day that some year has, 29 February included
        return QDate(2000, month, day).isValid()
                   ? QStringLiteral("--%1-%2").arg(month, 2, 10, QLatin1Char('0')).arg(day, 2, 10, QLatin1Char('0'))
                   : QString();
    // QDate rejects days that the year lacks, so 1981-02-29 gives an empty text.
    const QDate read(year, month, day);
    return read.isValid() ? read.toString(Qt::ISODate) : QString();
}

int monthNumber(QStringView name)
{
    // A trailing dot is dropped, so "Mar." is compared as "Mar".
    if (name.endsWith(u'.'))
        name.chop(1);
    const QLocale english(QLocale::English);
    for (int month = 1; month <= 12; ++month) {
        // Both the long and short English names match, in any case, so "MAY", "may" and "May" all
        // give 5.
        if (name.compare(english.monthName(month, QLocale::LongFormat), Qt::CaseInsensitive) == 0
            || name.compare(english.monthName(month, QLocale::ShortFormat), Qt::CaseInsensitive) == 0)
            return month;
    }
    // 0 names no month, and callers treat it as no match.
    return 0;
}

// The C locale names no country: the book's own users typed the American order.
bool localeWritesDayFirst()
{
    if (QLocale().language() == QLocale::C)
        return false;
    const QString format = QLocale().dateFormat(QLocale::ShortFormat);
    const qsizetype day = format.indexOf(u'd');
    const qsizetype month = format.indexOf(u'M');
    // A format such as "dd.MM.yy" gives true and "M/d/yy" gives false; a format lacking either
    // letter gives false.
    return day >= 0 && month >= 0 && day < month;
}

// Two numbers of which one is the day and one the month, in the order written.
QString slashed(int first, int second, int year)
{
    // For example, 13/5 is read as 13 May and 5/13 as 13 May, since the part above 12 is the day;
    // only 5/6 depends on the locale.
    const bool dayFirst = first > 12 || (second <= 12 && localeWritesDayFirst());
    return dayFirst ? asDate(year, second, first) : asDate(year, first, second);
}

// The number that count digits at from make, or -1 where they are not all digits.
int digitsAt(QStringView text, qsizetype from, qsizetype count)
{
    int number = 0;
    // Callers check the text's size first, so the slice stays in range.
    for (const QChar c : text.sliced(from, count)) {
        if (c < u'0' || c > u'9')
            return -1;
        number = number * 10 + (c.unicode() - u'0');
    }
    return number;
}

// "YYYY-MM-DD" and "--MM-DD", the forms cards mostly hold, read without a pattern.
std::optional<QString> readCommonForm(QStringView date)
{
    if (date.size() == 10 && date[4] == u'-' && date[7] == u'-') {
        const int year = digitsAt(date, 0, 4), month = digitsAt(date, 5, 2), day = digitsAt(date, 8, 2);
        if (year >= 0 && month >= 0 && day >= 0)
            return asDate(year, month, day);
    } else if (date.size() == 7 && date.startsWith(u"--") && date[4] == u'-') {
        const int month = digitsAt(date, 2, 2), day = digitsAt(date, 5, 2);
        if (month >= 0 && day >= 0)
            return asDate(0, month, day);
    }
    return std::nullopt;
}

} // namespace

bool IsEmptyDate(QStringView text)
{
    text = text.trimmed();
    return text == u"0/0/00" || text == u"0/0/0000";
}

QString ReadDate(QStringView text)
{
    const QStringView date = text.trimmed();
    // The 40-character cap bounds the text that the patterns must scan.
    if (date.isEmpty() || date.size() > 40)
        return {};
    if (std::optional<QString> common = readCommonForm(date))
        return *common;
    static const QRegularExpression iso(QStringLiteral("^(\\d{4})-?(\\d{2})-?(\\d{2})(T[0-9:.Z+-]*)?$"));
    static const QRegularExpression noYear(QStringLiteral("^--(\\d{2})-?(\\d{2})$"));
    static const QRegularExpression slash(QStringLiteral("^(\\d{1,2})/(\\d{1,2})(?:/(\\d{4}))?$"));
    static const QRegularExpression dotted(QStringLiteral("^(\\d{1,2})\\.\\s?(\\d{1,2})\\.(?:\\s?(\\d{4}))?$"));
    static const QRegularExpression monthFirst(QStringLiteral("^([A-Za-z]+\\.?)\\s+(\\d{1,2})(?:(?:st|nd|rd|th)?,?\\s+(\\d{4}))?$"));
    static const QRegularExpression dayFirst(QStringLiteral("^(\\d{1,2})\\.?\\s+([A-Za-z]+\\.?)(?:,?\\s+(\\d{4}))?$"));
    QRegularExpressionMatch m;
    // A year group that did not match gives 0, which asDate takes as no year.
    const auto number = [&m](int group) { return m.capturedView(group).toInt(); };
    if ((m = iso.match(date)).hasMatch())
        return asDate(number(1), number(2), number(3));
    if ((m = noYear.match(date)).hasMatch())
        return asDate(0, number(1), number(2));
    if ((m = slash.match(date)).hasMatch())
        return slashed(number(1), number(2), number(3));
    if ((m = dotted.match(date)).hasMatch())
        return asDate(number(3), number(2), number(1));
    // Letters that name no English month let the next pattern try the text.
    if ((m = monthFirst.match(date)).hasMatch() && monthNumber(m.capturedView(1)))
        return asDate(number(3), monthNumber(m.capturedView(1)), number(2));
    if ((m = dayFirst.match(date)).hasMatch() && monthNumber(m.capturedView(2)))
        return asDate(number(3), monthNumber(m.capturedView(2)), number(1));
    return {};
}
