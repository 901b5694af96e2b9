#include "book/CsvContacts.h"

#include "book/CsvFlavours.h"
#include "book/CsvTable.h"
#include "book/PhoneBookStore.h" // MaxEntries
#include "platform/AnsiCodePage.h"

#include <QLocale>
#include <QStringDecoder>

namespace {

constexpr char Utf8Bom[] = "\xEF\xBB\xBF";

// The file's text: UTF-8 (with or without a byte-order mark), UTF-16 with its mark, and
// anything else as Windows-1252, the code page of Outlook's exports on Western systems.
QString DecodeText(QByteArrayView bytes)
{
    if (bytes.startsWith(QByteArrayView(Utf8Bom)))
        bytes = bytes.sliced(3);
    else if (bytes.startsWith("\xFF\xFE") || bytes.startsWith("\xFE\xFF")) {
        QStringDecoder utf16(bytes.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE);
        return utf16(bytes.sliced(2));
    }
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = utf8(bytes);
    if (!utf8.hasError())
        return text;
    return AnsiCodePage::toUnicode(bytes.constData(), bytes.size(), AnsiCodePage::Windows1252);
}

QString HeaderNotKnown()
{
    return QStringLiteral("The file is not a contacts file from Google Contacts or Outlook: its first row "
                          "should name the columns, such as \"First Name\", \"Last Name\", \"E-mail 1 - Value\" "
                          "and \"Phone 1 - Value\" (Google CSV) or \"First Name\", \"Last Name\", "
                          "\"E-mail Address\" and \"Mobile Phone\" (Outlook CSV, in English).");
}

} // namespace

QByteArray WriteCsvContacts(const std::vector<Contact> &contacts, CsvFlavour flavour)
{
    const CsvTable table = flavour == CsvFlavour::Google ? GoogleCsvTable(contacts) : OutlookCsvTable(contacts);
    return QByteArray(Utf8Bom) + WriteCsvTable(table).toUtf8();
}

CsvContacts ReadCsvContacts(QByteArrayView bytes)
{
    QString text = DecodeText(bytes);
    // Old DOS programs end a text file with Ctrl+Z.
    if (text.endsWith(QChar(0x1A)))
        text.chop(1);

    // The header and one row for each contact a book can hold; a file with more could
    // add nothing to any book.
    CsvRows rows = ReadCsvRows(text, MaxEntries + 1);
    if (!rows.error.isEmpty()) {
        if (rows.rows.size() > std::size_t(MaxEntries) + 1)
            return {{}, QStringLiteral("The file holds more than %1 contacts, more than a phone book can hold.")
                            .arg(QLocale(QLocale::English).toString(MaxEntries))};
        return {{}, rows.error};
    }
    if (rows.rows.empty())
        return {{}, QStringLiteral("The file is empty: it holds no header row and no contacts.")};

    const QStringList &header = rows.rows.front();
    if (IsGoogleCsvHeader(header))
        return {ReadGoogleCsvRows(rows.rows), QString()};
    if (IsOutlookCsvHeader(header))
        return {ReadOutlookCsvRows(rows.rows), QString()};
    return {{}, HeaderNotKnown()};
}
