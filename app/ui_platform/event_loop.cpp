#include "app/ui_platform/ui.h"

#include <QApplication>

namespace ui {

namespace {
bool waitCursorOn = false;
bool mainLoopRunning = false;
}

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

void processSystemEvents() { QCoreApplication::processEvents(); }

void quitUserInterface(int code)
{
    // Outside the main loop (a close during start-up, or a test driving the
    // panels) there is nothing to end; QCoreApplication::exit would instead
    // leave every later nested wait returning at once.
    if (mainLoopRunning)
        QCoreApplication::exit(code);
}

int runUserInterface()
{
    // Windows refuse their close (the panel callbacks decide), so the loop
    // ends only through quitUserInterface.
    QApplication::setQuitOnLastWindowClosed(false);
    mainLoopRunning = true;
    const int code = QApplication::exec();
    mainLoopRunning = false;
    return code;
}

}  // namespace ui
