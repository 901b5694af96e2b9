#include "app/CommandLine.h"

#include <QCommandLineParser>
#include <QCoreApplication>

#include <cstdio>
#include <cstdlib>

void ReadCommandLine(int &argc, char **argv)
{
    // A plain application: the windows' application would need a display even for --version.
    const QCoreApplication application(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("A phone and address book."));
    parser.addHelpOption();
    parser.addVersionOption();
    parser.process(application);
    const QStringList arguments = parser.positionalArguments();
    if (!arguments.isEmpty()) {
        std::fprintf(stderr, "%s\n",
                     qPrintable(QStringLiteral("Unexpected argument '%1'; the program takes none.").arg(arguments.first())));
        std::exit(EXIT_FAILURE);
    }
}
