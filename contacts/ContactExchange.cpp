#include "contacts/ContactExchange.h"

#include "book/BookFormat.h"
#include "contacts/ContactTemplates.h"
#include "contacts/CsvContacts.h"
#include "book/PhoneBookStore.h"
#include "contacts/VCardReader.h"
#include "contacts/VCardWriter.h"
#include "platform/AnsiCodePage.h"
#include "platform/DurableFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <unordered_set>

namespace {

QString count(int n, const QString &one, const QString &many)
{
    return QLocale(QLocale::English).toString(n) + u' ' + (n == 1 ? one : many);
}

QString fileNameOf(const QString &path)
{
    return QDir::toNativeSeparators(path);
}

// Reads a CSV file in pieces of whole rows, each handed to the CSV reader under the header.
class CsvPieces
{
public:
    // Takes bytes; returns the whole rows among them and what came before (the header row
    // first), keeping an unfinished row for the next piece.
    QByteArray wholeRows(QByteArrayView bytes, bool last)
    {
        pending_.append(bytes);
        qsizetype cut = last ? pending_.size() : -1;
        if (!last) {
            for (qsizetype i = scanned_; i < pending_.size(); ++i) {
                const char c = pending_[i];
                if (c == '"')
                    quoted_ = !quoted_;
                else if (c == '\n' && !quoted_)
                    cut = i + 1;
            }
            scanned_ = pending_.size();
        }
        if (cut <= 0)
            return {};
        QByteArray rows = pending_.left(cut);
        pending_.remove(0, cut);
        scanned_ = pending_.size();
        // Rescanning what is left finds where its quotes stand; it is one row at most.
        quoted_ = pending_.count('"') % 2 == 1;
        if (header_.isEmpty()) {
            const qsizetype end = headerEnd(rows);
            header_ = rows.left(end);
            return rows;
        }
        return header_ + rows;
    }

    qsizetype pendingSize() const { return pending_.size(); }

private:
    static qsizetype headerEnd(const QByteArray &rows)
    {
        bool quoted = false;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (rows[i] == '"')
                quoted = !quoted;
            else if (rows[i] == '\n' && !quoted)
                return i + 1;
        }
        return rows.size();
    }

    QByteArray header_;
    QByteArray pending_;
    qsizetype scanned_ = 0;
    bool quoted_ = false;
};

// The size of a text in the file's code page.
qsizetype storedSize(const QString &text)
{
    const int most = AnsiCodePage::maxBytesPerCodeUnit();
    if (text.size() * qsizetype(most) <= MaxTextBytes)
        return text.size();
    if (most == 1)
        return text.size();
    QByteArray bytes(text.size() * most, Qt::Uninitialized);
    return AnsiCodePage::encodeInto(bytes.data(), text) - bytes.data();
}

struct EntryKey
{
    size_t operator()(const PhoneEntry &entry) const
    {
        return qHashMulti(0, entry.Name, entry.Address, entry.Notes, entry.Phones);
    }
};

// Turns contacts into planned entries as they are read, and stops at the book's limits.
class Planner
{
public:
    Planner(const PhoneBookStore &book, ImportPlan &plan) : plan_(plan), room_(MaxEntries - book.EntryCount())
    {
        for (int i = 0; i < book.EntryCount(); ++i)
            known_.insert(book.EntryAt(i));
    }

    // False once the import has to stop: plan.error says why.
    bool take(std::vector<Contact> &&contacts)
    {
        for (const Contact &contact : contacts) {
            plan_.leftOut += contact.leftOut;
            PhoneEntry entry = EntryFromContact(contact);
            if (!contact.exact && IsBlankEntry(entry)) {
                ++plan_.blank;
                continue;
            }
            if (known_.count(entry) > 0) {
                ++plan_.duplicates;
                continue;
            }
            if (int(plan_.entries.size()) == room_) {
                plan_.error = QStringLiteral("The phone book has room for %1 more %2, and the file holds more new "
                                             "contacts than that; nothing was imported. A phone book holds at most "
                                             "32,767 entries.")
                                  .arg(QLocale(QLocale::English).toString(room_),
                                       room_ == 1 ? QStringLiteral("entry") : QStringLiteral("entries"));
                return false;
            }
            if (!fits(entry))
                return false;
            if (!AnsiCodePage::canEncode(entry.Name) || !AnsiCodePage::canEncode(entry.Address)
                || !AnsiCodePage::canEncode(entry.Notes) || !AnsiCodePage::canEncode(entry.Phones))
                plan_.unstorable.append(int(plan_.entries.size()));
            plan_.entries.push_back(std::move(entry));
        }
        return true;
    }

private:
    bool fits(const PhoneEntry &entry)
    {
        const std::pair<const QString *, const char *> texts[] = {{&entry.Name, "a name"},
                                                                  {&entry.Address, "its address"},
                                                                  {&entry.Notes, "its notes"},
                                                                  {&entry.Phones, "its phone numbers"}};
        for (const auto &[text, what] : texts) {
            if (storedSize(*text) > MaxTextBytes) {
                plan_.error = QStringLiteral("The contact \"%1\" has %2 longer than the phone book file can hold "
                                             "(65,534 bytes); nothing was imported.")
                                  .arg(entry.Name.left(80), QString::fromLatin1(what));
                return false;
            }
        }
        return true;
    }

    ImportPlan &plan_;
    const int room_;
    std::unordered_set<PhoneEntry, EntryKey> known_;
};

constexpr qint64 PieceBytes = 1024 * 1024;

bool looksLikeText(QByteArrayView bytes)
{
    for (const char c : bytes) {
        if (c == '\0')
            return false;
    }
    return true;
}

} // namespace

ExchangeFormat FormatOfFileName(const QString &fileName)
{
    return fileName.endsWith(QStringLiteral(".vcf"), Qt::CaseInsensitive) ? ExchangeFormat::VCard : ExchangeFormat::GoogleCsv;
}

ExportedContacts ExportContacts(const PhoneBookStore &book, ExchangeFormat format)
{
    ExportedContacts exported;
    std::vector<Contact> contacts; // for CSV, whose writer takes them all at once
    VCardWriter vCards;
    // Room for cards of a usual size at once spares the copies of a growing buffer; pages
    // of it that the cards do not reach are never touched.
    if (format == ExchangeFormat::VCard)
        exported.bytes.reserve(qsizetype(book.EntryCount()) * 1024);
    for (int i = 0; i < book.EntryCount(); ++i) {
        Contact contact = ContactFromEntry(book.EntryAt(i));
        if (IsBlankContact(contact)) {
            ++exported.skipped;
            continue;
        }
        ++exported.written;
        if (format == ExchangeFormat::VCard)
            vCards.append(exported.bytes, contact);
        else
            contacts.push_back(std::move(contact));
    }
    if (format != ExchangeFormat::VCard)
        exported.bytes = WriteCsvContacts(contacts, format == ExchangeFormat::GoogleCsv ? CsvFlavour::Google : CsvFlavour::Outlook);
    return exported;
}

QString WriteExportFile(const QString &path, const QByteArray &bytes)
{
    const QFileInfo file(path);
    if (file.isDir())
        return QStringLiteral("%1 is a folder; nothing was exported.").arg(fileNameOf(path));
    const DurableFile::Result result = DurableFile::replace(file.absoluteFilePath(), bytes);
    switch (result.kind) {
    case DurableFile::Result::Replaced:
        return {};
    case DurableFile::Result::ReplacedUnconfirmed:
        return QStringLiteral("%1 was written, but the system could not confirm that it reached the disk: %2.")
            .arg(fileNameOf(path), result.reason);
    case DurableFile::Result::Busy:
        return QStringLiteral("%1 could not be written: another program kept its folder busy; nothing was exported.")
            .arg(fileNameOf(path));
    case DurableFile::Result::ChangedMeanwhile:
    case DurableFile::Result::Failed:
        break;
    }
    return QStringLiteral("%1 could not be written: %2; nothing was exported.").arg(fileNameOf(path), result.reason);
}

QString ExportReport(const ExportedContacts &exported, const QString &path)
{
    QString report = QStringLiteral("Exported %1 to %2.")
                         .arg(count(exported.written, QStringLiteral("entry"), QStringLiteral("entries")), fileNameOf(path));
    if (exported.skipped > 0)
        report += QStringLiteral(" Skipped %1 with an empty name and nothing but untouched templates.")
                      .arg(count(exported.skipped, QStringLiteral("entry"), QStringLiteral("entries")));
    return report;
}

ImportPlan PlanImport(const QString &path, const PhoneBookStore &book)
{
    ImportPlan plan;
    const QFileInfo info(path);
    const QString name = fileNameOf(path);
    if (!info.exists()) {
        plan.error = QStringLiteral("%1 does not exist.").arg(name);
        return plan;
    }
    if (info.isDir()) {
        plan.error = QStringLiteral("%1 is a folder, not a contacts file.").arg(name);
        return plan;
    }
    if (!info.isFile()) {
        plan.error = QStringLiteral("%1 is not an ordinary file.").arg(name);
        return plan;
    }
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        plan.error = QStringLiteral("%1 could not be read: %2.").arg(name, file.errorString());
        return plan;
    }
    Planner planner(book, plan);
    const auto failed = [&plan, &name](const QString &why) {
        plan.entries.clear();
        plan.unstorable.clear();
        plan.error = QStringLiteral("%1 could not be imported. %2").arg(name, why);
        return plan;
    };
    QByteArray piece = file.read(PieceBytes);
    if (file.error() != QFileDevice::NoError)
        return failed(file.errorString() + u'.');
    if (piece.trimmed().isEmpty())
        return failed(QStringLiteral("It is empty."));
    if (!looksLikeText(piece))
        return failed(QStringLiteral("It is neither a vCard file (.vcf) nor a CSV file of contacts."));

    if (LooksLikeVCard(piece)) {
        VCardReader reader;
        for (;;) {
            const bool last = piece.isEmpty();
            const bool read = last ? reader.finish() : reader.feed(piece);
            if (!read)
                return failed(reader.error());
            if (!planner.take(reader.takeContacts())) {
                plan.entries.clear();
                plan.unstorable.clear();
                return plan;
            }
            if (last)
                break;
            piece = file.read(PieceBytes);
            if (file.error() != QFileDevice::NoError)
                return failed(file.errorString() + u'.');
        }
    } else {
        CsvPieces pieces;
        for (;;) {
            const bool last = piece.isEmpty();
            const QByteArray rows = pieces.wholeRows(piece, last);
            if (!rows.isEmpty()) {
                CsvContacts read = ReadCsvContacts(rows);
                if (!read.error.isEmpty())
                    return failed(read.error);
                if (!planner.take(std::move(read.contacts))) {
                    plan.entries.clear();
                    plan.unstorable.clear();
                    return plan;
                }
            }
            if (pieces.pendingSize() > VCardReader::MaxCardBytes)
                return failed(QStringLiteral("It holds a row of more than %1 MB, which no contact the phone book can hold needs.")
                                  .arg(VCardReader::MaxCardBytes / (1024 * 1024)));
            if (last)
                break;
            piece = file.read(PieceBytes);
            if (file.error() != QFileDevice::NoError)
                return failed(file.errorString() + u'.');
        }
    }
    return plan;
}

QStringList ImportPlan::unstorableNames() const
{
    QStringList names;
    for (int index : unstorable)
        names.append(entries[index].Name);
    return names;
}

void StoreUnstorableAsQuestionMarks(ImportPlan &plan)
{
    const auto asStored = [](QString &text) {
        QByteArray bytes(text.size() * AnsiCodePage::maxBytesPerCodeUnit(), Qt::Uninitialized);
        bytes.truncate(AnsiCodePage::encodeInto(bytes.data(), text) - bytes.data());
        text = AnsiCodePage::toUnicode(bytes);
    };
    for (int index : std::as_const(plan.unstorable)) {
        PhoneEntry &entry = plan.entries[index];
        asStored(entry.Name);
        asStored(entry.Address);
        asStored(entry.Notes);
        asStored(entry.Phones);
    }
    plan.unstorable.clear();
}

int ApplyImport(PhoneBookStore &book, const ImportPlan &plan)
{
    const int first = book.EntryCount();
    for (const PhoneEntry &entry : plan.entries)
        book.AppendEntry(entry);
    return first;
}

QString ImportReport(const ImportPlan &plan, const QString &path)
{
    QString report = QStringLiteral("Imported %1 from %2.")
                         .arg(count(int(plan.entries.size()), QStringLiteral("contact"), QStringLiteral("contacts")),
                              fileNameOf(path));
    if (plan.duplicates > 0)
        report += QStringLiteral(" Skipped %1 already in the phone book.")
                      .arg(count(plan.duplicates, QStringLiteral("contact"), QStringLiteral("contacts")));
    if (plan.blank > 0)
        report += QStringLiteral(" Skipped %1 with nothing to put in an entry.")
                      .arg(count(plan.blank, QStringLiteral("contact"), QStringLiteral("contacts")));
    QStringList leftOut;
    if (plan.leftOut.photos > 0)
        leftOut.append(count(plan.leftOut.photos, QStringLiteral("photo"), QStringLiteral("photos")));
    if (plan.leftOut.sounds > 0)
        leftOut.append(count(plan.leftOut.sounds, QStringLiteral("sound"), QStringLiteral("sounds")));
    if (plan.leftOut.keys > 0)
        leftOut.append(count(plan.leftOut.keys, QStringLiteral("key"), QStringLiteral("keys")));
    if (!leftOut.isEmpty())
        report += QStringLiteral(" Left out: %1.").arg(leftOut.join(QStringLiteral(", ")));
    return report;
}
