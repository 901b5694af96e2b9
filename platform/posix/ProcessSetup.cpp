#include "platform/ProcessSetup.h"

#include <QFileInfo>
#include <QStringList>

#include <csignal>

namespace {

bool environmentNames(const char *variable)
{
    return !qEnvironmentVariableIsEmpty(variable);
}

} // namespace

void LetFileErrorsReachTheProgram()
{
    std::signal(SIGXFSZ, SIG_IGN); // the write then fails with EFBIG
}

QString PlatformForDrawingOnly()
{
    return QStringLiteral("offscreen");
}

QString MissingDisplay(const QString &platform)
{
    const QString asked = platform.isEmpty() ? qEnvironmentVariable("QT_QPA_PLATFORM") : platform;
    // Wayland's own default display, when the environment names none.
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    const bool wayland = environmentNames("WAYLAND_DISPLAY")
                         || (!runtime.isEmpty() && QFileInfo::exists(runtime + QStringLiteral("/wayland-0")));
    const bool x11 = environmentNames("DISPLAY");
    QStringList unset;
    if (asked.isEmpty()) { // Qt's own choice, X11 or Wayland as the session is
        if (x11 || wayland)
            return {};
        unset = QStringList{QStringLiteral("DISPLAY"), QStringLiteral("WAYLAND_DISPLAY")};
    }
    // A list of platforms, each perhaps with options after a colon, is tried in turn.
    for (const QString &entry : asked.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        const QString name = entry.section(QLatin1Char(':'), 0, 0);
        if (name == QLatin1String("xcb") && !x11)
            unset.append(QStringLiteral("DISPLAY"));
        else if (name.startsWith(QLatin1String("wayland")) && !wayland)
            unset.append(QStringLiteral("WAYLAND_DISPLAY"));
        else
            return {};
    }
    unset.removeDuplicates();
    const QString why = unset.size() == 1 ? QStringLiteral("%1 is not set").arg(unset.first())
                                          : QStringLiteral("neither %1 is set").arg(unset.join(QStringLiteral(" nor ")));
    return QStringLiteral("there is no display to show its windows on (%1); start it from a desktop session.").arg(why);
}

void ReachStartingConsole()
{
}
