#include "app/ContactCommands.h"

#include "app/BookArgument.h"
#include "app/CommandLine.h"
#include "book/BookFile.h"
#include "contacts/ContactExchange.h"
#include "platform/BookLocation.h"
#include "platform/Platform.h"

#include <QDir>
#include <QFileInfo>

#include <cstdio>

namespace {

void say(const QString &sentence)
{
    std::printf("%s\n", qPrintable(sentence));
    std::fflush(stdout);
}

int exportContacts(const ContactCommand &command, const BookFolders &folders)
{
    ExchangeFormat format = FormatOfFileName(command.file);
    if (command.format == QLatin1String("vcard"))
        format = ExchangeFormat::VCard;
    else if (command.format == QLatin1String("google"))
        format = ExchangeFormat::GoogleCsv;
    else if (command.format == QLatin1String("outlook"))
        format = ExchangeFormat::OutlookCsv;
    else if (!command.format.isEmpty())
        ExitWithError(QStringLiteral("Unknown format '%1'; --format takes vcard, google, outlook or pdf.").arg(command.format));
    const PhoneBookStore book = LoadedBook(folders.readFrom);
    const ExportedContacts exported = ExportContacts(book, format);
    const QString problem = WriteExportFile(command.file, exported.bytes);
    if (!problem.isEmpty())
        ExitWithError(problem);
    say(ExportReport(exported, command.file));
    return 0;
}

int importContacts(const ContactCommand &command, const BookFolders &folders)
{
    PhoneBookStore book = LoadedBook(folders.readFrom);
    const ImportPlan plan = PlanImport(command.file, book);
    if (!plan.error.isEmpty())
        ExitWithError(plan.error);
    if (!plan.unstorable.isEmpty()) {
        const QString name = plan.entries[plan.unstorable.first()].Name;
        ExitWithError(QStringLiteral("%1 holds characters that the phone book file cannot store (\"%2\" among them); "
                                     "nothing was imported. Import it in the window to store them as \"?\".")
                          .arg(plan.unstorable.size() == 1 ? QStringLiteral("1 contact")
                                                           : QStringLiteral("%1 contacts").arg(plan.unstorable.size()),
                               name));
    }
    if (plan.entries.empty()) {
        say(ImportReport(plan, command.file));
        return 0;
    }
    ApplyImport(book, plan);
    book.BookChanged = true;
    const BookFileResult saved = SaveBookInto(book, folders);
    if (saved.outcome == BookFileOutcome::ChangedOnDisk)
        ExitWithError(QStringLiteral("PhoneBook.dat was changed by another program while the contacts were read; "
                                     "nothing was imported."));
    if (!saved.saved())
        ExitWithError(saved.error);
    say(ImportReport(plan, command.file));
    if (!saved.ok())
        say(saved.error); // saved, but not confirmed on the disk
    return 0;
}

} // namespace

int RunContactCommand(const ContactCommand &command)
{
    const BookFolders folders = BookFoldersOf(command.book);
    return command.kind == ContactCommand::Kind::Export ? exportContacts(command, folders)
                                                        : importContacts(command, folders);
}
