/*
 * Carries out --export and --import of contacts for RunContactCommand, which resolves the --book
 * folders and dispatches on the command's kind. Both read the book with LoadedBook and end the
 * process through ExitWithError on any failure, so they only ever return 0. The export converts
 * the book to the chosen exchange format and writes the file. The import plans the additions,
 * settles unstorable characters by the --unstorable choice, applies them, saves the book and
 * reports on one line.
 */
#include "app/ContactCommands.h"

#include "app/BookArgument.h"
#include "app/CommandLine.h"
#include "book/BookFile.h"
#include "book/BookFormat.h"
#include "contacts/ContactExchange.h"
#include "platform/BookLocation.h"
#include "platform/OutputLine.h"
#include "ui/Platform.h"

#include <QDir>
#include <QFileInfo>

namespace {

// A save's refusal, told as the end of an import: like every other refusal of an import, it
// says that the book has none of the contacts. A refusal of one sentence, which ends in the
// reason, takes that as its last clause; one that goes on to advise gets a sentence more.
QString nothingImported(const QString &refusal)
{
    // "The disk is full." becomes "The disk is full; nothing was imported.", while "The file is
    // locked. Close it first." gains " Nothing was imported.", because its ". " marks a second
    // sentence. A refusal without a final full stop also takes the second form.
    if (refusal.endsWith(QLatin1Char('.')) && !refusal.contains(QLatin1String(". ")))
        return refusal.chopped(1) + QStringLiteral("; nothing was imported.");
    return refusal + QStringLiteral(" Nothing was imported.");
}

UnstorableCharacters unstorableChoice(const QString &option)
{
    // An absent --unstorable arrives here as empty and counts as refuse. The comparisons are
    // case-sensitive, so "Nearest" ends the program.
    if (option.isEmpty() || option == QLatin1String("refuse"))
        return UnstorableCharacters::Refuse;
    if (option == QLatin1String("nearest"))
        return UnstorableCharacters::Nearest;
    if (option == QLatin1String("question-mark"))
        return UnstorableCharacters::QuestionMark;
    ExitWithError(QStringLiteral("Unknown choice '%1'; --unstorable takes refuse, nearest or question-mark.").arg(option));
}

// The contacts the import would change, by name, for the message that refuses it.
QString namesOf(const ImportPlan &plan)
{
    // At most five names are listed: with seven such contacts the list is five names and then "2
    // more".
    constexpr int Named = 5;
    QStringList names;
    // plan.unstorable holds indices into plan.entries.
    for (int index : plan.unstorable.mid(0, Named)) {
        const QString &name = plan.entries[index].Name;
        names.append(name.isEmpty() ? QStringLiteral("(no name)") : u'"' + name + u'"');
    }
    if (plan.unstorable.size() > Named)
        names.append(QStringLiteral("%1 more").arg(plan.unstorable.size() - Named));
    return names.join(QStringLiteral(", "));
}

int exportContacts(const ContactCommand &command, const BookFolders &folders)
{
    // The file's extension gives the default, and a --format value overrides it. An unknown value
    // ends the program before the book is read.
    ExchangeFormat format = FormatOfFileName(command.file);
    if (command.format == QLatin1String("vcard"))
        format = ExchangeFormat::VCard;
    else if (command.format == QLatin1String("google"))
        format = ExchangeFormat::GoogleCsv;
    else if (command.format == QLatin1String("outlook"))
        format = ExchangeFormat::OutlookCsv;
    else if (!command.format.isEmpty())
        ExitWithError(QStringLiteral("Unknown format '%1'; --format takes vcard, google, outlook or pdf.").arg(command.format));
    // Read from readFrom only; the export never writes the book.
    const PhoneBookStore book = LoadedBook(folders.readFrom);
    const ExportedContacts exported = ExportContacts(book, format);
    // WriteExportFile returns an empty string on success and a sentence on failure.
    const QString problem = WriteExportFile(command.file, exported.bytes);
    if (!problem.isEmpty())
        ExitWithError(problem);
    PrintLine(ExportReport(exported, command.file));
    return 0;
}

int importContacts(const ContactCommand &command, const BookFolders &folders)
{
    // Checked before the book is read, so a misspelt choice fails before anything is touched.
    const UnstorableCharacters how = unstorableChoice(command.unstorable);
    PhoneBookStore book = LoadedBook(folders.readFrom);
    ImportPlan plan = PlanImport(command.file, book);
    if (!plan.error.isEmpty())
        ExitWithError(plan.error);
    // Under refuse the message counts and names the contacts, choosing "1 contact holds" or "3
    // contacts hold" by the count.
    if (!plan.unstorable.isEmpty()) {
        if (how == UnstorableCharacters::Refuse)
            ExitWithError(QStringLiteral("%1 %2 characters that the phone book file cannot store: %3; nothing was imported. "
                                         "--unstorable=nearest stores the nearest letters in their place (\"Ł\" as "
                                         "\"L\"), --unstorable=question-mark stores \"?\".")
                              .arg(plan.unstorable.size() == 1 ? QStringLiteral("1 contact")
                                                               : QStringLiteral("%1 contacts").arg(plan.unstorable.size()),
                                   plan.unstorable.size() == 1 ? QStringLiteral("holds") : QStringLiteral("hold"),
                                   namesOf(plan)));
        StoreUnstorable(plan, how);
    }
    // With nothing to add, the report is printed without saving, so no book file is created where
    // there was none.
    if (plan.entries.empty()) {
        PrintLine(ImportReport(plan, command.file));
        return 0;
    }
    ApplyImport(book, plan);
    book.BookChanged = true;
    const BookFileResult saved = SaveBookInto(book, folders);
    // Checked before saved(), so that a book changed by another program gets this message instead
    // of the general one.
    if (saved.outcome == BookFileOutcome::ChangedOnDisk)
        ExitWithError(QStringLiteral("PhoneBook.dat was changed by another program while the contacts were read; "
                                     "nothing was imported."));
    if (!saved.saved())
        ExitWithError(nothingImported(saved.error));
    PrintLine(ImportReport(plan, command.file));
    // The warning goes to standard output after the report, and the command still returns 0.
    if (!saved.ok())
        PrintLine(saved.error); // saved, but not confirmed on the disk
    return 0;
}

} // namespace

int RunContactCommand(const ContactCommand &command)
{
    // An invalid --book ends the program here, before either command reads anything.
    const BookFolders folders = BookFoldersOf(command.book);
    return command.kind == ContactCommand::Kind::Export ? exportContacts(command, folders)
                                                        : importContacts(command, folders);
}
