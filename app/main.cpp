// Process entry: start-up, the event loop, shutdown.

#include "app/startup.h"
#include "app/state.h"
#include "app/ui_platform/ui.h"

#include <QApplication>
#include <QIcon>

#include <cstdio>
#include <cstdlib>

namespace {

// Without a display Qt would abort with a cryptic message; say what to do instead.
bool DisplayAvailable()
{
    auto set = [](const char* name) {
        const char* v = std::getenv(name);
        return v != nullptr && *v != '\0';
    };
    return set("QT_QPA_PLATFORM") || set("DISPLAY") || set("WAYLAND_DISPLAY");
}

}  // namespace

int main(int argc, char** argv)
{
    if (!DisplayAvailable()) {
        std::fputs(
            "korvalix: no display found.\n"
            "Start the tool from a desktop session (DISPLAY or WAYLAND_DISPLAY set),\n"
            "under a virtual display (xvfb-run korvalix), or headless with QT_QPA_PLATFORM=offscreen.\n",
            stderr);
        return 1;
    }
    QApplication application(argc, argv);
    QApplication::setApplicationName(QStringLiteral("korvalix"));
    // Lets a Wayland desktop match the windows to the menu entry and its icon.
    QGuiApplication::setDesktopFileName(QStringLiteral("org.korvalix.Korvalix"));
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/korvalix/korvalix.svg")));
    // The panels are found from the executable's folder; the settings stay beside
    // it unless that folder cannot be written.
    if (korvalix::InitApplication(QCoreApplication::applicationDirPath().toStdString()) < 0) {
        korvalix::ReleaseAppState();
        return -1;
    }
    if (!korvalix::app().quitRequested)
        ui::runUserInterface();
    korvalix::ShutdownApplication();
    korvalix::ReleaseAppState();
    return 0;
}
