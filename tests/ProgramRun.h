#pragma once

// Runs the program itself as a user runs it from a command line with no display, and reads
// back what it printed.

#include <QCoreApplication>
#include <QProcess>
#include <QString>
#include <QStringList>

struct Run
{
    int exitCode = -1;
    QString out;
    QString err;
};

inline QString programPath()
{
#ifdef Q_OS_WIN
    return QCoreApplication::applicationDirPath() + "/Tavorine.exe";
#else
    return QCoreApplication::applicationDirPath() + "/tavorine";
#endif
}

inline Run runProgram(const QStringList &arguments, const QString &folder)
{
    QProcess program;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char *name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name)); // no display is needed
    program.setProcessEnvironment(environment);
    program.setWorkingDirectory(folder);
    program.start(programPath(), arguments);
    if (!program.waitForFinished(120000))
        qFatal("the program did not end");
    return {program.exitStatus() == QProcess::NormalExit ? program.exitCode() : -1,
            QString::fromLocal8Bit(program.readAllStandardOutput()).replace("\r\n", "\n"),
            QString::fromLocal8Bit(program.readAllStandardError()).replace("\r\n", "\n")};
}
