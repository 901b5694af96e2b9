#include "app/CommandLine.h"

#include "app/ContactCommands.h"
#include "app/SyncCommand.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QFileInfo>

#include <cstdio>
#include <cstdlib>
#include <vector>

namespace {

QString programName; // as the program was called, without its folder

// The options of Qt's own that the windows' application reads, such as -platform or the
// -session with which a desktop restores a saved session. They pass through to it.
void passQtOptionsThrough(QCommandLineParser &parser)
{
    const auto hidden = [](const QString &name, const QString &valueName = {}) {
        QCommandLineOption option(name, QString(), valueName);
        option.setFlags(QCommandLineOption::HiddenFromHelp);
        return option;
    };
    for (const char *name : {"platform", "platformpluginpath", "platformtheme", "plugin", "qwindowgeometry",
                             "qwindowicon", "qwindowtitle", "session", "display", "geometry", "style", "stylesheet"})
        parser.addOption(hidden(QString::fromLatin1(name), QStringLiteral("value")));
    for (const char *name : {"reverse", "widgetcount"})
        parser.addOption(hidden(QString::fromLatin1(name)));
}

} // namespace

void ExitWithError(const QString &sentence)
{
    std::fprintf(stderr, "%s: %s\n", qPrintable(programName), qPrintable(sentence));
    std::exit(EXIT_FAILURE);
}

void PrintLine(const QString &sentence)
{
    std::printf("%s\n", qPrintable(sentence));
    std::fflush(stdout);
}

QString ReadCommandLine(int &argc, char **argv)
{
    programName = QFileInfo(QFile::decodeName(argv[0])).fileName();
    // The help's "Usage:" line names the program as called, not by its full path.
    QByteArray shortName = QFile::encodeName(programName);
    std::vector<char *> arguments(argv, argv + argc);
    arguments[0] = shortName.data();
    int count = argc;
    // A plain application: the windows' application would need a display even for --version.
    const QCoreApplication application(count, arguments.data());
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A phone and address book."));
    const QCommandLineOption help = parser.addHelpOption();
    const QCommandLineOption version = parser.addVersionOption();
    // Qt's own options take one dash: -platform, not the letters p, l, a, ...
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    const QCommandLineOption exportOption(QStringLiteral("export"), QStringLiteral("Writes the book's contacts to FILE and ends."),
                                          QStringLiteral("FILE"));
    const QCommandLineOption format(QStringLiteral("format"),
                                    QStringLiteral("The format of --export: vcard, google or outlook (by default .vcf gives "
                                                   "vcard, any other extension google)."),
                                    QStringLiteral("FORMAT"));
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
    parser.addOptions({exportOption, format, importOption, syncOption, user, passwordCommand, book});
    parser.addPositionalArgument(QStringLiteral("URL"), QStringLiteral("With --sync: the server or address book."),
                                 QStringLiteral("[URL]"));
    passQtOptionsThrough(parser);
    if (!parser.parse(QCoreApplication::arguments()))
        ExitWithError(parser.errorText());
    if (parser.isSet(help))
        parser.showHelp();
    if (parser.isSet(version))
        parser.showVersion();
    const QStringList positional = parser.positionalArguments();
    if (parser.isSet(syncOption)) {
        if (parser.isSet(exportOption) || parser.isSet(importOption) || parser.isSet(format))
            ExitWithError(QStringLiteral("--sync cannot be given with --export, --import or --format."));
        if (positional.size() > 1)
            ExitWithError(QStringLiteral("Unexpected argument '%1'; --sync takes one URL.").arg(positional[1]));
        SyncCommand command;
        command.url = positional.value(0);
        command.user = parser.value(user);
        command.userGiven = parser.isSet(user);
        command.passwordCommand = parser.value(passwordCommand);
        command.book = parser.value(book);
        std::exit(RunSyncCommand(command));
    }
    if (parser.isSet(user) || parser.isSet(passwordCommand))
        ExitWithError(QStringLiteral("--%1 goes with --sync.").arg(parser.isSet(user) ? "user" : "password-command"));
    if (!positional.isEmpty())
        ExitWithError(QStringLiteral("Unexpected argument '%1'; the program takes none.").arg(positional.first()));
    if (parser.isSet(exportOption) && parser.isSet(importOption))
        ExitWithError(QStringLiteral("--export and --import cannot be given together."));
    if (parser.isSet(exportOption) || parser.isSet(importOption)) {
        if (parser.isSet(format) && parser.isSet(importOption))
            ExitWithError(QStringLiteral("--format goes with --export; an import finds the format in the file."));
        ContactCommand command;
        command.kind = parser.isSet(exportOption) ? ContactCommand::Kind::Export : ContactCommand::Kind::Import;
        command.file = parser.value(parser.isSet(exportOption) ? exportOption : importOption);
        command.format = parser.value(format);
        command.book = parser.value(book);
        std::exit(RunContactCommand(command));
    }
    if (parser.isSet(format) || parser.isSet(book))
        ExitWithError(parser.isSet(format) ? QStringLiteral("--format goes with --export.")
                                           : QStringLiteral("--book goes with --export, --import or --sync."));
    return parser.value(QStringLiteral("platform"));
}
