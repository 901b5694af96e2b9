/*
 * Writes the book's phone list as a PDF from the command line. The book is read first, so an
 * unreadable book ends the program before any GUI application exists. Then a QGuiApplication is
 * built on a platform for drawing only, and the list is drawn through a QPdfWriter into a
 * QSaveFile that is then committed. One line reports the entries, the file and the pages.
 */
#include "app/PrintCommand.h"

#include "app/BookArgument.h"
#include "app/CommandLine.h"
#include "book/PhoneBookStore.h"
#include "platform/ProcessSetup.h"
#include "ui/print/PrintedBook.h"

#include <QDir>
#include <QGuiApplication>
#include <QLocale>
#include <QPdfWriter>
#include <QSaveFile>

#include <cstdio>

int ExportPhoneListPdf(const QString &file, const QString &bookArgument, const char *programPath)
{
    const PhoneBookStore book = LoadedBook(BookFoldersOf(bookArgument).readFrom);

    // Fonts and their shapes need a GUI application, though nothing is shown.
    QByteArray platform = PlatformForDrawingOnly().toLatin1();
    QByteArray program(programPath);
    QByteArray platformOption("-platform");
    // The application's argv: the program, "-platform" and its value, ended by a null pointer,
    // with count 3. The byte arrays must outlive the application, because Qt keeps these pointers.
    char *arguments[] = {program.data(), platformOption.data(), platform.data(), nullptr};
    int count = 3;
    const QGuiApplication application(count, arguments);

    QSaveFile out(file);
    if (!out.open(QIODevice::WriteOnly))
        ExitWithError(QStringLiteral("%1 cannot be written: %2.").arg(QDir::toNativeSeparators(file), out.errorString()));
    QPdfWriter writer(&out);
    const QLocale::Territory territory = QLocale().territory();
    // The locale's territory decides the page size: Letter for the United States, Canada and
    // Mexico, A4 for any other territory.
    const bool letter = territory == QLocale::UnitedStates || territory == QLocale::Canada || territory == QLocale::Mexico;
    writer.setPageSize(QPageSize(letter ? QPageSize::Letter : QPageSize::A4));
    writer.setPageMargins(QMarginsF(15, 15, 15, 15), QPageLayout::Millimeter);
    writer.setTitle(QStringLiteral("Phone list"));
    writer.setCreator(QGuiApplication::applicationName());
    const int pages = PrintPhoneList(book, writer, QDate::currentDate());
    // The PDF reaches the named file only on commit; if anything fails before that, QSaveFile
    // discards what was written.
    if (!out.commit())
        ExitWithError(QStringLiteral("%1 cannot be written: %2.").arg(QDir::toNativeSeparators(file), out.errorString()));
    // For one entry on three pages this prints "The phone list of 1 entry was written to list.pdf
    // on 3 pages."
    std::printf("%s\n", qPrintable(QStringLiteral("The phone list of %1 was written to %2 on %3.")
                                       .arg(book.EntryCount() == 1 ? QStringLiteral("1 entry")
                                                                   : QStringLiteral("%1 entries").arg(book.EntryCount()))
                                       .arg(QDir::toNativeSeparators(file))
                                       .arg(pages == 1 ? QStringLiteral("1 page") : QStringLiteral("%1 pages").arg(pages))));
    std::fflush(stdout);
    return 0;
}
