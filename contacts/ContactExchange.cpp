#include "contacts/ContactExchange.h"

#include "book/BookFormat.h"
#include "contacts/ContactTemplates.h"
#include "contacts/CsvContacts.h"
#include "contacts/CsvTable.h"
#include "book/PhoneBookStore.h"
#include "book/StorableText.h"
#include "contacts/TextPieces.h"
#include "contacts/VCardReader.h"
#include "contacts/VCardWriter.h"
#include "platform/AnsiCodePage.h"
#include "platform/DurableFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>

#include <algorithm>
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
        // The separator is the header row's, found as the reader finds it, before any row is
        // cut: the reader ends the header row by the separator's rule, under which a quote
        // after another of the three is text and opens no quoted field.
        if (!separator_) {
            CsvPieces anyOfThree;
            qsizetype end = 0;
            while (end < pending_.size() && !anyOfThree.step(pending_[end]))
                ++end;
            if (end == pending_.size() && !last)
                return {};
            separator_ = CsvSeparatorOf(pending_.first(end));
        }
        qsizetype cut = last ? pending_.size() : -1;
        if (!last) {
            for (qsizetype i = scanned_; i < pending_.size(); ++i) {
                if (step(pending_[i]) && pending_[i] == '\n')
                    cut = i + 1;
            }
            scanned_ = pending_.size();
        }
        if (cut <= 0)
            return {};
        QByteArray rows = pending_.left(cut);
        pending_.remove(0, cut);
        // What is left, one row at most, is scanned again from the start of a row.
        scanned_ = 0;
        state_ = State::FieldStart;
        if (header_.isEmpty()) {
            header_ = rows.left(headerEnd(rows));
            return rows;
        }
        return header_ + rows;
    }

    qsizetype pendingSize() const { return pending_.size(); }
    // The file's separator, once its header row has shown it.
    char separator() const { return separator_; }

private:
    // Where the CSV reader stands in a row: a quote opens a quoted field only at a field's
    // start, and is taken as it stands anywhere else.
    enum class State { FieldStart, Unquoted, Quoted, AfterQuote };

    // Moves on by one byte; true when the byte ends a row.
    bool step(char c)
    {
        switch (state_) {
        case State::Quoted:
            if (c == '"')
                state_ = State::AfterQuote;
            return false;
        case State::AfterQuote:
            if (c == '"') { // a doubled quote
                state_ = State::Quoted;
                return false;
            }
            [[fallthrough]];
        case State::FieldStart:
        case State::Unquoted:
            if (c == '\r' || c == '\n' || isSeparator(c)) {
                state_ = State::FieldStart;
                return c == '\r' || c == '\n';
            }
            state_ = state_ == State::FieldStart && c == '"' ? State::Quoted : State::Unquoted;
            return false;
        }
        return false;
    }

    qsizetype headerEnd(const QByteArray &rows) const
    {
        CsvPieces header;
        header.separator_ = separator_;
        for (qsizetype i = 0; i < rows.size(); ++i) {
            if (header.step(rows[i]))
                return rows[i] == '\r' && i + 1 < rows.size() && rows[i + 1] == '\n' ? i + 2 : i + 1;
        }
        return rows.size();
    }

    // Until the header row has shown the separator, any of the three may be one.
    bool isSeparator(char c) const
    {
        return separator_ ? c == separator_ : c == ',' || c == ';' || c == '\t';
    }

    QByteArray header_;
    char separator_ = 0;
    QByteArray pending_;
    qsizetype scanned_ = 0;
    State state_ = State::FieldStart;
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

// A text without the control characters that a file can carry but no one types: a name
// keeps none (its line ends and tabs become one blank), the other texts keep their line ends
// and tabs.
QString withoutControls(const QString &text, bool oneLine)
{
    // The C0 and C1 controls and DEL, Unicode's control characters, told without a table.
    const auto isControl = [](QChar c) { return c.unicode() < 0x20 || (c.unicode() >= 0x7F && c.unicode() <= 0x9F); };
    const auto isLayout = [](QChar c) { return c == u'\r' || c == u'\n' || c == u'\t'; };
    const auto isKept = [&](QChar c) { return !isControl(c) || (!oneLine && isLayout(c)); };
    if (std::all_of(text.begin(), text.end(), isKept))
        return text;
    QString kept;
    kept.reserve(text.size());
    for (const QChar c : text) {
        const bool layout = isLayout(c);
        if (isKept(c))
            kept.append(c);
        else if (layout && !kept.endsWith(u' '))
            kept.append(u' ');
    }
    return oneLine ? kept.trimmed() : kept;
}

PhoneEntry WithoutControlCharacters(PhoneEntry entry)
{
    entry.Name = withoutControls(entry.Name, true);
    entry.Address = withoutControls(entry.Address, false);
    entry.Notes = withoutControls(entry.Notes, false);
    entry.Phones = withoutControls(entry.Phones, false);
    return entry;
}

// A new book holds one blank entry, so that the window has one to show; an import that
// needs its place takes it.
bool HoldsOnlyTheBlankEntry(const PhoneBookStore &book)
{
    return book.EntryCount() == 1 && book.EntryAt(0).Name.isEmpty() && IsBlankEntry(book.EntryAt(0));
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
    Planner(const PhoneBookStore &book, ImportPlan &plan)
        : plan_(plan), blankBook_(HoldsOnlyTheBlankEntry(book)), room_(MaxEntries - book.EntryCount() + blankBook_)
    {
        // An entry of an older book may hold control characters, which its export carries
        // and the import leaves out: it is known in either form.
        for (int i = 0; i < book.EntryCount(); ++i) {
            PhoneEntry entry = book.EntryAt(i);
            known_.insert(WithoutControlCharacters(entry));
            known_.insert(std::move(entry));
        }
    }

    // False once the import has to stop: plan.error says why.
    bool take(std::vector<Contact> &&contacts)
    {
        for (const Contact &contact : contacts) {
            plan_.leftOut += contact.leftOut;
            // A card with nothing at all, the commonest blank one, needs no entry made to tell.
            if (!contact.exact && IsBlankContact(contact) && contact.others.empty()) {
                ++plan_.blank;
                continue;
            }
            PhoneEntry entry = WithoutControlCharacters(EntryFromContact(contact));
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
            // The new book's blank entry makes room only for an import that needs it.
            plan_.replacesBlankEntry = blankBook_ && int(plan_.entries.size()) + 1 == room_;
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
    const bool blankBook_;
    const int room_;
    std::unordered_set<PhoneEntry, EntryKey> known_;
};

} // namespace

ExchangeFormat FormatOfFileName(const QString &fileName)
{
    return fileName.endsWith(QStringLiteral(".vcf"), Qt::CaseInsensitive) ? ExchangeFormat::VCard : ExchangeFormat::GoogleCsv;
}

ExportedContacts ExportContacts(const PhoneBookStore &book, ExchangeFormat format)
{
    ExportedContacts exported;
    VCardWriter vCards;
    std::unique_ptr<CsvContactsWriter> csv;
    // Room for cards of a usual size at once spares the copies of a growing buffer; pages
    // of it that the cards do not reach are never touched.
    if (format == ExchangeFormat::VCard)
        exported.bytes.reserve(qsizetype(book.EntryCount()) * 1024);
    else
        csv = MakeCsvContactsWriter(format == ExchangeFormat::GoogleCsv ? CsvFlavour::Google : CsvFlavour::Outlook,
                                    book.EntryCount());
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
            csv->append(contact);
    }
    if (csv)
        exported.bytes = csv->finish();
    return exported;
}

QString WriteExportFile(const QString &path, const QByteArray &bytes)
{
    const QFileInfo file(path);
    if (file.isDir())
        return QStringLiteral("%1 is a folder; nothing was exported.").arg(fileNameOf(path));
    DurableFile::Options options;
    options.newFileFollowsUmask = true;
    // Every export in a folder clears what a killed one left there, whatever file it wrote.
    options.temporariesFor = QStringLiteral("Tavorine export");
    const DurableFile::Result result = DurableFile::replace(file.absoluteFilePath(), bytes, {}, options);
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
        report += QStringLiteral(" Skipped %1.").arg(count(exported.skipped, QStringLiteral("empty entry"), QStringLiteral("empty entries")));
    return report;
}

ImportPlan PlanImport(const QString &path, const PhoneBookStore &book, qint64 pieceBytes)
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
        plan.replacesBlankEntry = false;
        plan.error = QStringLiteral("%1 could not be imported. %2").arg(name, why);
        return plan;
    };
    const auto stopped = [&plan] {
        plan.entries.clear();
        plan.unstorable.clear();
        plan.replacesBlankEntry = false;
        return plan;
    };
    TextPieces pieces(file, pieceBytes);
    QByteArray piece = pieces.first();
    if (!pieces.error().isEmpty())
        return failed(pieces.error());
    if (piece.isEmpty())
        return failed(QStringLiteral("It is empty."));

    if (LooksLikeVCard(piece)) {
        VCardReader reader;
        // The reader gets the piece in slices, and the planner takes the contacts of each at
        // once: a slice's contacts are few, where a piece of empty cards would be tens of
        // thousands, all made, moved and freed together.
        constexpr qsizetype Slice = 8 * 1024;
        for (;;) {
            const bool last = piece.isEmpty();
            for (qsizetype at = 0; at < piece.size(); at += Slice) {
                if (!reader.feed(QByteArrayView(piece).sliced(at, std::min(Slice, piece.size() - at))))
                    return failed(reader.error());
                if (!planner.take(reader.takeContacts()))
                    return stopped();
            }
            if (last && !reader.finish())
                return failed(reader.error());
            if (!planner.take(reader.takeContacts()))
                return stopped();
            if (last)
                break;
            piece = pieces.next();
            if (!pieces.error().isEmpty())
                return failed(pieces.error());
        }
    } else {
        CsvPieces rowPieces;
        for (;;) {
            const bool last = piece.isEmpty();
            const QByteArray rows = rowPieces.wholeRows(piece, last);
            if (!rows.isEmpty()) {
                CsvContacts read = ReadCsvContacts(rows, rowPieces.separator());
                if (!read.error.isEmpty())
                    return failed(read.error);
                if (!planner.take(std::move(read.contacts)))
                    return stopped();
            }
            if (rowPieces.pendingSize() > VCardReader::MaxCardBytes)
                return failed(QStringLiteral("It holds a row of more than %1 MB, which no contact the phone book can hold needs.")
                                  .arg(VCardReader::MaxCardBytes / (1024 * 1024)));
            if (last)
                break;
            piece = pieces.next();
            if (!pieces.error().isEmpty())
                return failed(pieces.error());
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

void StoreUnstorable(ImportPlan &plan, UnstorableCharacters how)
{
    if (how == UnstorableCharacters::Refuse) {
        plan.entries.clear();
        plan.replacesBlankEntry = false;
        plan.unstorable.clear();
        return;
    }
    const auto stored = how == UnstorableCharacters::Nearest ? StorableWithNearestLetters : StorableWithQuestionMarks;
    for (int index : std::as_const(plan.unstorable)) {
        PhoneEntry &entry = plan.entries[index];
        for (QString *text : {&entry.Name, &entry.Address, &entry.Notes, &entry.Phones})
            *text = stored(*text);
    }
    plan.unstorable.clear();
}

int ApplyImport(PhoneBookStore &book, const ImportPlan &plan)
{
    if (plan.replacesBlankEntry && !plan.entries.empty() && HoldsOnlyTheBlankEntry(book)) {
        // The book never is without an entry: the blank one goes once the first new one is there.
        book.AppendEntry(plan.entries.front());
        book.RemoveEntryAt(0);
        for (std::size_t i = 1; i < plan.entries.size(); ++i)
            book.AppendEntry(plan.entries[i]);
        return 0;
    }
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
