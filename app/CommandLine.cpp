/*
 * Parses the command line before any window exists, under a plain QCoreApplication, and either
 * runs one command and ends the process through std::exit or returns so that the windows can
 * start. ReadCommandLine checks the options in a fixed order. It takes --sync and its companions
 * first, then stray sync options and positional arguments, then at most one of --export, --import
 * and --find, and routes each to its Run function. A PDF export takes a path of its own because it
 * needs an application that draws. Every refusal goes through ExitWithError, which puts the name
 * set by NameProgramInErrors in front of the sentence and escapes control characters, as PrintLine
 * also does for standard output.
 */
#include "app/CommandLine.h"

#include "app/ContactCommands.h"
#include "platform/OutputLine.h"
#include "app/FindCommand.h"
#include "app/PrintCommand.h"
#include "app/SyncCommand.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include <cstdlib>
#include <optional>
#include <vector>

namespace {

// Set by NameProgramInErrors; until then it is empty, so an error line would begin with ": ".
QString programName; // as the program was called, without its folder

// The options of Qt's own that the windows' application reads, such as -platform or the
// -session with which a desktop restores a saved session. They pass through to it.
void passQtOptionsThrough(QCommandLineParser &parser)
{
    // Each option is registered only so that parse() accepts it instead of failing on an unknown
    // option; HiddenFromHelp keeps it out of --help, so it needs no description.
    const auto hidden = [](const QString &name, const QString &valueName = {}) {
        QCommandLineOption option(name, QString(), valueName);
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        return option;
    };
    // These take a value, so the word after them, as in -platform NAME, is consumed as the
    // option's value and is not left behind as a positional argument that would be refused.
    for (const char *name : {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
                             "qwindowicon", "qwindowtitle", "session", "display", "geometry", "style", "stylesheet"})
        parser.addOption(hidden(QString::fromLatin1(name), QStringLiteral("value")));
    // These two are switches with no value.
    for (const char *name : {"reverse", "widgetcount"})
        parser.addOption(hidden(QString::fromLatin1(name)));
}

} // namespace

void NameProgramInErrors(const char *calledAs)
{
    // Only the last path component is kept, so "/usr/bin/prog" becomes "prog"; decodeName converts
    // from the local file name encoding.
    programName = QFileInfo(QFile::decodeName(calledAs)).fileName();
}

QString WithControlCharactersEscaped(const QString &sentence)
{
    QString shown;
    // A lower bound only: each escape turns one character into four.
    shown.reserve(sentence.size());
    for (const QChar c : sentence) {
        // Other_Control is Unicode's Cc category, U+0000–U+001F and U+007F–U+009F, so two hex
        // digits always suffice: ESC (U+001B) becomes "\x1b" and a newline becomes "\x0a", which
        // keeps each output a single line. All other characters, accented letters included, are
        // copied unchanged.
        if (c.category() == QChar::Other_Control)
            shown += QStringLiteral("\\x%1").arg(c.unicode(), 2, 16, QLatin1Char('0'));
        else
            shown += c;
    }
    return shown;
}

void ExitWithError(const QString &sentence)
{
    // The program name and ": " are escaped along with the sentence, since argv[0] could carry
    // control characters too.
    WriteOutputLine(stderr, WithControlCharactersEscaped(programName + QStringLiteral(": ") + sentence));
    // std::exit does not unwind the stack, so the function never returns to its caller, as its
    // [[noreturn]] declaration promises.
    std::exit(EXIT_FAILURE);
}

void PrintLine(const QString &sentence)
{
    WriteOutputLine(stdout, WithControlCharactersEscaped(sentence));
}

QString ReadCommandLine(int &argc, char **argv)
{
    // Must come first: even the parser's own errors go out through ExitWithError and need the
    // name.
    NameProgramInErrors(argv[0]);
    // The help's "Usage:" line names the program as called, not by its full path.
    QByteArray shortName = QFile::encodeName(programName);
    // A copy of argv with the first pointer swapped for the short name. shortName and arguments
    // must live as long as the application object, because Qt keeps the argc reference and the
    // argv pointers it is given. count is a copy so that the caller's argc is left as it was.
    std::vector<char *> arguments(argv, argv + argc);
    arguments[0] = shortName.data();
    int count = argc;
    // A plain application: the windows' application would need a display even for --version.
    std::optional<QCoreApplication> application(std::in_place, count, arguments.data());
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A phone and address book."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    // Qt's own options take one dash: -platform, not the letters p, l, a, ...
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption exportOption(QStringLiteral("export"),
                                          QStringLiteral("Writes the book's contacts to FILE, or its phone list to a PDF, "
                                                         "and ends."),
                                          QStringLiteral("FILE"));
    const QCommandLineOption format(QStringLiteral("format"),
                                    QStringLiteral("The format of --export: vcard, google, outlook or pdf (by default .vcf "
                                                   "gives vcard, .pdf pdf, any other extension google)."),
                                    QStringLiteral("FORMAT"));
    const QCommandLineOption findOption(QStringLiteral("find"),
                                        QStringLiteral("Prints the name of each entry that holds TEXT, and the line that "
                                                       "holds it; ends with 0 when any does, 1 when none."),
                                        QStringLiteral("TEXT"));
    const QCommandLineOption importOption(QStringLiteral("import"),
                                          QStringLiteral("Adds the contacts of FILE (vCard or CSV) to the end of the book, "
                                                         "saves it and ends."),
                                          QStringLiteral("FILE"));
    const QCommandLineOption book(QStringLiteral("book"),
                                  QStringLiteral("The book for --export, --import and --sync: a folder or its PhoneBook.dat (by "
                                                 "default the one the program opens)."),
                                  QStringLiteral("PATH"));
    const QCommandLineOption syncOption(QStringLiteral("sync"),
                                        QStringLiteral("Syncs the book with its CardDAV address book both ways, saves it and "
                                                       "ends. With a URL (a server or an address book) and --user it sets "
                                                       "the book up for syncing; without, it syncs as set up."));
    const QCommandLineOption user(QStringLiteral("user"), QStringLiteral("The user name for --sync."), QStringLiteral("NAME"));
    const QCommandLineOption passwordCommand(
        QStringLiteral("password-command"),
        QStringLiteral("A command whose first line of output is the password for --sync."), QStringLiteral("CMD"));
    const QCommandLineOption trustCertificate(
        QStringLiteral("trust-certificate"),
        QStringLiteral("For --sync: trusts the server's certificate though this system does not (a self-signed one), if "
                       "its SHA-256 fingerprint is SHA256; kept for later syncs, which refuse any other certificate."),
        QStringLiteral("SHA256"));
        const QCommandLineOption unstorable(QStringLiteral("unstorable"),
                                        QStringLiteral("What --import does with characters that the book's file cannot "
                                                       "store: refuse (the default: nothing is imported), nearest (the "
                                                       "nearest letters, \"Ł\" as \"L\") or question-mark (\"?\")."),
                                        QStringLiteral("CHOICE"));
    parser.addOptions({exportOption, format, importOption, findOption, syncOption, user, passwordCommand, trustCertificate, book,
                       unstorable});
    parser.addPositionalArgument(QStringLiteral("URL"), QStringLiteral("With --sync: the server or address book."),
                                 QStringLiteral("[URL]"));
    passQtOptionsThrough(parser);
    // An unknown option or a missing value fails here, and errorText becomes the error sentence,
    // ending the program with 1.
    if (!parser.parse(QCoreApplication::arguments()))
        ExitWithError(parser.errorText());
    // showHelp and showVersion print their text and end the process with 0, so neither falls
    // through.
    if (parser.isSet(help))
        parser.showHelp();
    if (parser.isSet(version))
        parser.showVersion();
    const QStringList positional = parser.positionalArguments();
    // --sync is examined first and refuses every option that belongs to the other commands; --book
    // is shared, so it stays allowed.
    if (parser.isSet(syncOption)) {
        if (parser.isSet(exportOption) || parser.isSet(importOption) || parser.isSet(findOption) || parser.isSet(format)
            || parser.isSet(unstorable))
            ExitWithError(QStringLiteral("--sync cannot be given with --export, --import, --find, --format or --unstorable."));
        // Zero or one URL is accepted; with none, positional.value(0) gives an empty URL, meaning
        // a sync as set up before.
        if (positional.size() > 1)
            ExitWithError(QStringLiteral("Unexpected argument '%1'; --sync takes one URL.").arg(positional[1]));
        SyncCommand command;
        command.url = positional.value(0);
        command.user = parser.value(user);
        // userGiven tells an absent --user from an explicit empty one, which value() alone cannot
        // do.
        command.userGiven = parser.isSet(user);
        command.passwordCommand = parser.value(passwordCommand);
        command.trustedCertificate = parser.value(trustCertificate);
        command.book = parser.value(book);
        std::exit(RunSyncCommand(command));
    }
    // From here on --sync is absent, so its three companion options are errors.
    // names().constFirst() gives the option's spelled name, as in "--user goes with --sync."
    for (const QCommandLineOption *syncs : {&user, &passwordCommand, &trustCertificate}) {
        if (parser.isSet(*syncs))
            ExitWithError(QStringLiteral("--%1 goes with --sync.").arg(syncs->names().constFirst()));
    }
    if (!positional.isEmpty())
        ExitWithError(QStringLiteral("Unexpected argument '%1'; the program takes none.").arg(positional.first()));
    // Each isSet counts as 0 or 1, so a sum of 2 or 3 means conflicting commands.
    if (int(parser.isSet(exportOption)) + int(parser.isSet(importOption)) + int(parser.isSet(findOption)) > 1)
        ExitWithError(QStringLiteral("Only one of --export, --import and --find can be given."));
    if (parser.isSet(findOption)) {
        if (parser.isSet(format))
            ExitWithError(QStringLiteral("--format goes with --export."));
        std::exit(RunFindCommand(parser.value(findOption), parser.value(book)));
    }
    const QString exportFile = parser.value(exportOption);
    // The PDF path is chosen by an explicit --format pdf, or, when no --format is given, by a
    // "pdf" suffix in any case. So "list.PDF" exports a PDF, while "list.pdf --format vcard" goes
    // on to the vCard export below.
    if (parser.isSet(exportOption)
        && (parser.value(format) == QLatin1String("pdf")
            || (!parser.isSet(format) && QFileInfo(exportFile).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) == 0))) {
        const QString bookArgument = parser.value(book);
        application.reset(); // the PDF needs an application that draws
        std::exit(ExportPhoneListPdf(exportFile, bookArgument, shortName.constData()));
    }
    // Reached only for an export that is not a PDF, or for an import.
    if (parser.isSet(exportOption) || parser.isSet(importOption)) {
        if (parser.isSet(format) && parser.isSet(importOption))
            ExitWithError(QStringLiteral("--format goes with --export; an import finds the format in the file."));
        if (parser.isSet(unstorable) && parser.isSet(exportOption))
            ExitWithError(QStringLiteral("--unstorable goes with --import."));
        ContactCommand command;
        // Only one of the two can be set after the check above, so each ternary picks the one
        // given.
        command.kind = parser.isSet(exportOption) ? ContactCommand::Kind::Export : ContactCommand::Kind::Import;
        command.file = parser.value(parser.isSet(exportOption) ? exportOption : importOption);
        command.format = parser.value(format);
        command.book = parser.value(book);
        command.unstorable = parser.value(unstorable);
        std::exit(RunContactCommand(command));
    }
    // No command was given and the windows will now open, so every command-only option left over
    // is refused instead of being ignored.
    if (parser.isSet(unstorable))
        ExitWithError(QStringLiteral("--unstorable goes with --import."));
    if (parser.isSet(format) || parser.isSet(book))
        ExitWithError(parser.isSet(format) ? QStringLiteral("--format goes with --export.")
                                           : QStringLiteral("--book goes with --export, --import, --find or --sync."));
    // Registered by passQtOptionsThrough, so value() finds it; the result is empty when -platform
    // was not given.
    return parser.value(QStringLiteral("platform"));
}
