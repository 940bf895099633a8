#include "app/ui_platform/ui.h"

#include <QApplication>

namespace ui {

namespace {
bool waitCursorOn = false;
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

void quitUserInterface(int code) { QCoreApplication::exit(code); }

int runUserInterface()
{
    // Windows refuse their close (the panel callbacks decide), so the loop
    // ends only through quitUserInterface.
    QApplication::setQuitOnLastWindowClosed(false);
    return QApplication::exec();
}

}  // namespace ui
