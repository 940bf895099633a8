#pragma once
// Both panels loaded from the resource file next to the test program.

#include "gui/panels/controls.h"
#include "gui/platform/ui.h"
#include "tests/ui/recorded_callbacks.h"

#include <QWidget>

#include <gtest/gtest.h>

namespace uitest {

QString resourceFile();
// Every control of gui/panels/controls.h, as "CTRL" or "TAB#page/CTRL".
QStringList mainPanelControls();
QStringList interfacePanelControls();

// The widget of "CTRL" or "TAB#page/CTRL" on `panel`; null if absent.
QWidget* widgetOf(ui::Panel& panel, const QString& path);
template <class W>
W* as(ui::Panel& panel, const QString& path)
{
    return qobject_cast<W*>(widgetOf(panel, path));
}

// Shows the panel and waits until it is the active window, so focus changes
// (and the commits they cause) happen as they would for a user.
void showActive(ui::Panel& panel);

class PanelTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::unique_ptr<ui::Panel> main_;
    std::unique_ptr<ui::Panel> iface_;
};

}  // namespace uitest
