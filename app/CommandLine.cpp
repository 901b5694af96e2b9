#include "app/CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

namespace {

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

void ReadCommandLine(int &argc, char **argv)
{
    // A plain application: the windows' application would need a display even for --version.
    const QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A phone and address book."));
    parser.addHelpOption();
    parser.addVersionOption();
    // Qt's own options take one dash: -platform, not the letters p, l, a, ...
    parser.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    passQtOptionsThrough(parser);
    parser.process(application);
    const QStringList arguments = parser.positionalArguments();
    if (!arguments.isEmpty()) {
        std::fprintf(stderr, "%s\n",
                     qPrintable(QStringLiteral("Unexpected argument '%1'; the program takes none.").arg(arguments.first())));
        std::exit(EXIT_FAILURE);
    }
}
