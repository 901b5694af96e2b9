// The one date reader of every format: the forms people and programs write, and the order
// of day and month where numbers alone cannot tell.

#include "contacts/ContactDates.h"

#include <QLocale>
#include <QtTest>

class TestContactDates : public QObject
{
    Q_OBJECT

private slots:
    void datesRead_data()
    {
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        // Each expected date is ISO text: "--MM-DD" when there is no year, and an empty string
        // when the text is not read as a date.
        QTest::addColumn<QString>("date");
        QTest::newRow("ISO") << "C" << "1980-05-17" << "1980-05-17";
        QTest::newRow("ISO basic") << "C" << "19800517" << "1980-05-17";
        QTest::newRow("ISO with a time") << "C" << "1980-05-17T00:00:00Z" << "1980-05-17";
        QTest::newRow("no year") << "C" << "--05-17" << "--05-17";
        QTest::newRow("no year, basic") << "C" << "--0517" << "--05-17";
        // 29 February is accepted without a year, since some years have it. With a year given, 30
        // February is refused.
        QTest::newRow("29 February without a year") << "C" << "--02-29" << "--02-29";
        // The spaces around the text are trimmed, and the C locale puts the month first, so 5/7
        // reads as 7 May.
        QTest::newRow("slashed, C: month first") << "C" << " 5/7/1980 " << "1980-05-07";
        QTest::newRow("slashed, United States: month first") << "en_US" << "5/7/1980" << "1980-05-07";
        QTest::newRow("slashed, Britain: day first") << "en_GB" << "5/7/1980" << "1980-07-05";
        QTest::newRow("slashed, Germany: day first") << "de_DE" << "5/7/1980" << "1980-07-05";
        // A number above 12 can only be the day, so it settles the order whatever the locale says:
        // 17/5 gives day 17, month 5.
        QTest::newRow("a day above 12 comes first in any locale") << "en_US" << "17/5/1980" << "1980-05-17";
        QTest::newRow("a day above 12 comes second in any locale") << "de_DE" << "5/17/1980" << "1980-05-17";
        QTest::newRow("slashed without a year") << "en_US" << "3/5" << "--03-05";
        QTest::newRow("dotted") << "en_US" << "17.05.1980" << "1980-05-17";
        // Dotted dates put the day first even in en_US, so "5.3." is 5 March.
        QTest::newRow("dotted without a year") << "en_US" << "5.3." << "--03-05";
        QTest::newRow("month first") << "C" << "May 17, 1980" << "1980-05-17";
        QTest::newRow("month first without a year") << "C" << "March 5" << "--03-05";
        QTest::newRow("short month") << "C" << "Sep. 1 2001" << "2001-09-01";
        QTest::newRow("day first") << "C" << "17 may 1980" << "1980-05-17";
        QTest::newRow("day first without a year") << "C" << "5 March" << "--03-05";
        QTest::newRow("no such day") << "C" << "2/30/2001" << "";
        QTest::newRow("no such day without a year") << "C" << "--02-30" << "";
        // A two-digit year is refused rather than guessed at.
        QTest::newRow("two-digit year") << "C" << "5/17/80" << "";
        QTest::newRow("free text") << "C" << "next spring" << "";
        QTest::newRow("a month name alone") << "C" << "March" << "";
        QTest::newRow("empty") << "C" << "" << "";
    }
    void datesRead()
    {
        QFETCH(QString, locale);
        QFETCH(QString, text);
        // Each row sets its own default locale, and the next line puts back C for the rows after
        // it.
        QLocale::setDefault(QLocale(locale));
        QTEST(ReadDate(text), "date");
        QLocale::setDefault(QLocale::c());
    }

    void outlooksEmptyDate()
    {
        // Zeros in the day and month mark an empty date, with a year of two or four digits and a
        // leading blank.
        QVERIFY(IsEmptyDate(u"0/0/00"));
        QVERIFY(IsEmptyDate(u" 0/0/0000"));
        QVERIFY(!IsEmptyDate(u"1/1/2000"));
    }
};

QTEST_GUILESS_MAIN(TestContactDates)
#include "test_contact_dates.moc"
