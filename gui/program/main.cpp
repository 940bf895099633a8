// Process entry: start-up, the event loop, shutdown.

#include "gui/program/startup.h"
#include "gui/panels/state.h"
#include "gui/platform/ui.h"

#include <QCoreApplication>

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
    const auto application = ui::createApplication(argc, argv, QStringLiteral("org.korvalix.Korvalix"),
                                                   QStringLiteral(":/korvalix/korvalix.svg"));
    QCoreApplication::setApplicationName(QStringLiteral("korvalix"));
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
