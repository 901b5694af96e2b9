#include "app/CommandLine.h"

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
    passQtOptionsThrough(parser);
    if (!parser.parse(QCoreApplication::arguments()))
        ExitWithError(parser.errorText());
    if (parser.isSet(help))
        parser.showHelp();
    if (parser.isSet(version))
        parser.showVersion();
    const QStringList positional = parser.positionalArguments();
    if (!positional.isEmpty())
        ExitWithError(QStringLiteral("Unexpected argument '%1'; the program takes none.").arg(positional.first()));
    return parser.value(QStringLiteral("platform"));
}
