#include "gui/platform/ui.h"

#include <QApplication>
#include <QIcon>

#include <optional>

namespace ui {

namespace {
bool waitCursorOn = false;
bool mainLoopRunning = false;
std::optional<int> quitBeforeLoop;
}  // namespace

void setWaitCursor(bool on)
{
    // On and off do not nest: one "off" ends any number of "on".
    if (on == waitCursorOn)
        return;
    waitCursorOn = on;
    if (on)
        QApplication::setOverrideCursor(Qt::WaitCursor);
    else
        QApplication::restoreOverrideCursor();
}

bool isWaitCursorOn()
{
    return waitCursorOn;
}

void processSystemEvents()
{
    QCoreApplication::processEvents();
}

void drawPendingChanges()
{
    // A layout done in one pass can ask for another and one more paint: a
    // label's new text changes a graph's or a page's minimum size, and that
    // the window's.
    for (int pass = 0; pass < 4; ++pass)
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void quitUserInterface(int code)
{
    if (mainLoopRunning) {
        QCoreApplication::exit(code);
        return;
    }
    // Asked before the loop runs (the window closed while start-up still
    // waits for the sensor): the loop ends as soon as it starts. Telling Qt
    // now would instead make every later local event loop, such as a wait
    // for a reply, return at once.
    quitBeforeLoop = code;
}

void forgetQuitRequest()
{
    quitBeforeLoop.reset();
}

int runUserInterface()
{
    // Windows refuse their close (the panel callbacks decide), so the loop
    // ends only through quitUserInterface.
    QApplication::setQuitOnLastWindowClosed(false);
    if (quitBeforeLoop) {
        const int code = *quitBeforeLoop;
        quitBeforeLoop.reset();
        return code;
    }
    mainLoopRunning = true;
    const int code = QApplication::exec();
    mainLoopRunning = false;
    return code;
}

std::unique_ptr<QCoreApplication> createApplication(int& argc, char** argv, const QString& desktopFileName,
                                                    const QString& windowIcon)
{
    auto application = std::make_unique<QApplication>(argc, argv);
    // Lets a Wayland desktop match the windows to the menu entry and its icon.
    QGuiApplication::setDesktopFileName(desktopFileName);
    QApplication::setWindowIcon(QIcon(windowIcon));
    return application;
}

}  // namespace ui
