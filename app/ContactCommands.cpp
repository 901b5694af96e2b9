#include "app/ContactCommands.h"

#include "app/CommandLine.h"
#include "book/BookFile.h"
#include "contacts/ContactExchange.h"
#include "platform/BookLocation.h"
#include "platform/Platform.h"

#include <QDir>
#include <QFileInfo>

BookFolders CommandBookFolders(const QString &book)
{
    if (book.isEmpty())
        return Platform().BookLocation();
    const QFileInfo path(book);
    if (path.isDir())
        return {path.absoluteFilePath(), path.absoluteFilePath()};
    if (path.fileName().compare(BookFileName, Qt::CaseInsensitive) == 0)
        return {path.absolutePath(), path.absolutePath()};
    ExitWithError(QStringLiteral("--book names a folder or its %1, not %2.").arg(BookFileName, QDir::toNativeSeparators(book)));
}

PhoneBookStore LoadCommandBook(const QString &directory)
{
    PhoneBookStore book;
    // Reading the book makes its folder the current one; the file named on the command line
    // is where the user meant it, in the folder the command was given in.
    const QString givenIn = QDir::currentPath();
    const BookFileResult read = LoadBook(book, directory);
    QDir::setCurrent(givenIn);
    if (!read.ok())
        ExitWithError(read.error);
    return book;
}

namespace {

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
        ExitWithError(QStringLiteral("Unknown format '%1'; --format takes vcard, google or outlook.").arg(command.format));
    const PhoneBookStore book = LoadCommandBook(folders.readFrom);
    const ExportedContacts exported = ExportContacts(book, format);
    const QString problem = WriteExportFile(command.file, exported.bytes);
    if (!problem.isEmpty())
        ExitWithError(problem);
    PrintLine(ExportReport(exported, command.file));
    return 0;
}

int importContacts(const ContactCommand &command, const BookFolders &folders)
{
    PhoneBookStore book = LoadCommandBook(folders.readFrom);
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
        PrintLine(ImportReport(plan, command.file));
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
    PrintLine(ImportReport(plan, command.file));
    if (!saved.ok())
        PrintLine(saved.error); // saved, but not confirmed on the disk
    return 0;
}

} // namespace

int RunContactCommand(const ContactCommand &command)
{
    const BookFolders folders = CommandBookFolders(command.book);
    return command.kind == ContactCommand::Kind::Export ? exportContacts(command, folders)
                                                        : importContacts(command, folders);
}
