#pragma once
// Stand-ins for every callback the resource file names. Each records what it
// was called with, so a test can tell which callback a user action reached.

#include "gui/platform/ui.h"

#include <QString>

#include <vector>

namespace uitest {

struct Call {
    QString callback;  // CBF_ name of the function that ran
    ui::Panel* panel;
    QString control;
    ui::Event event;
};

// The CBF_ names of the program, in a fixed order.
const std::vector<QString>& callbackNames();
// Puts a recording function in the registry for every name.
void registerRecordedCallbacks();
// What a recording function returns: 100 plus its position in callbackNames().
int resultOf(const QString& callback);

std::vector<Call>& calls();
int countOf(const QString& callback, ui::Event ev);

}  // namespace uitest
