// A change sent from the book keeps the properties of the server's card that the book does
// not read, as they were written (folded lines, quoted-printable soft breaks, vCard 2.1's
// bare base64 lines), groups renamed where the entry's card takes their names; what the
// book reads is the entry's alone.

#include "SyncSides.h"

#include "sync/KeptProperties.h"

#include <QtTest>

namespace {

// Bob with his mobile, and a second number labelled "Boat": the entry's card puts the label
// in a group named item1.
PhoneEntry bob()
{
    Contact contact;
    contact.formattedName = contact.givenName = QStringLiteral("Bob");
    contact.phones = {{ContactPhone::Kind::Cell, {}, QStringLiteral("999")},
                      {ContactPhone::Kind::Other, QStringLiteral("Boat"), QStringLiteral("333")}};
    return EntryFromContact(contact);
}

QByteArray card(const char *lines)
{
    return QByteArray(lines).replace("\n", "\r\n");
}

} // namespace

class TestKeptProperties : public QObject
{
    Q_OBJECT

private slots:
    void kept_data()
    {
        QTest::addColumn<QByteArray>("server");
        QTest::addColumn<QByteArray>("added"); // after the entry's own properties

        QTest::newRow("nothing the book cannot hold")
            << card("BEGIN:VCARD\nVERSION:3.0\nPRODID:-//Phone//EN\nUID:b0b\nREV:2026-05-01T10:00:00Z\nFN:Bob\n"
                    "N:;Bob;;;\nTEL;TYPE=CELL:222\nEMAIL:bob@example.org\nNOTE:old\nEND:VCARD\n")
            << QByteArray();
        QTest::newRow("a folded photo, a location and an X- property, in their order")
            << card("BEGIN:VCARD\nVERSION:3.0\nFN:Bob\nPHOTO;ENCODING=b;TYPE=JPEG:AAECAwQF\n BgcICQoL\n\tDA0ODxAR\n"
                    "TEL;TYPE=CELL:222\nGEO:59.3293;18.0686\nx-phone-ringtone:bells\nEND:VCARD\n")
            << card("PHOTO;ENCODING=b;TYPE=JPEG:AAECAwQF\n BgcICQoL\n\tDA0ODxAR\nGEO:59.3293;18.0686\n"
                    "x-phone-ringtone:bells\n");
        QTest::newRow("a group the entry's card also names, with its label")
            << card("BEGIN:VCARD\nVERSION:3.0\nFN:Bob\nitem1.X-PHONE-CUSTOM:cabin\nitem1.X-ABLabel:Where\n"
                    "item2.TEL:333\nitem2.X-ABLabel:Boat\nEND:VCARD\n")
            << card("item3.X-PHONE-CUSTOM:cabin\nitem3.X-ABLabel:Where\n");
        QTest::newRow("a group the entry's card does not name")
            << card("BEGIN:VCARD\nVERSION:3.0\nFN:Bob\nphone7.X-SOCIAL:@bob\nPHONE7.X-ABLABEL:Social\nEND:VCARD\n")
            << card("phone7.X-SOCIAL:@bob\nPHONE7.X-ABLABEL:Social\n");
        QTest::newRow("a label whose group holds only what the book reads")
            << card("BEGIN:VCARD\nVERSION:3.0\nFN:Bob\nitem5.URL:https://bob.example\nitem5.X-ABLabel:Blog\nEND:VCARD\n")
            << QByteArray();
        QTest::newRow("vCard 2.1: a soft line break, bare base64 lines, LF line ends")
            << QByteArray("BEGIN:VCARD\nVERSION:2.1\nN:;Bob\nX-NOTE;ENCODING=QUOTED-PRINTABLE:first=\nsecond\n"
                          "PHOTO;ENCODING=BASE64;TYPE=JPEG:\nAAECAwQF\nBgcICQoL\n\nTEL;CELL:222\nEND:VCARD\n")
            << card("X-NOTE;ENCODING=QUOTED-PRINTABLE:first=\nsecond\nPHOTO;ENCODING=BASE64;TYPE=JPEG:\nAAECAwQF\n"
                    "BgcICQoL\n");
        QTest::newRow("an embedded card left out whole")
            << card("BEGIN:VCARD\nVERSION:2.1\nN:;Bob\nAGENT:\nBEGIN:VCARD\nVERSION:2.1\nN:;Agent\nX-SECRET:1\n"
                    "END:VCARD\nX-AFTER:kept\nEND:VCARD\n")
            << card("X-AFTER:kept\n");
        QTest::newRow("a second card in the same bytes passed over")
            << card("BEGIN:VCARD\nVERSION:3.0\nFN:Bob\nX-FIRST:1\nEND:VCARD\nBEGIN:VCARD\nVERSION:3.0\nFN:Other\n"
                    "X-SECOND:2\nEND:VCARD\n")
            << card("X-FIRST:1\n");
    }

    void kept()
    {
        QFETCH(QByteArray, server);
        QFETCH(QByteArray, added);
        const QByteArray entryCard = CardOfEntry(bob(), QStringLiteral("b0b"));
        QVERIFY(entryCard.contains("item1.X-ABLabel:Boat\r\n"));
        const QByteArray sent = WithKeptProperties(entryCard, server);
        const qsizetype end = entryCard.lastIndexOf("END:VCARD");
        QCOMPARE(sent, entryCard.left(end) + added + entryCard.mid(end));
        // The book reads the card sent as the entry.
        QString problem;
        bool exact = true;
        QCOMPARE(EntryOfCard(sent, &problem, &exact).value_or(PhoneEntry{}), bob());
    }
};

QTEST_GUILESS_MAIN(TestKeptProperties)
#include "test_kept_properties.moc"
