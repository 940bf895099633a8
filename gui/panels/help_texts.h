#pragma once
// Right-click help of the program: the nine controls that have a help text.

#include <QString>

namespace korvalix {

// The help text of the control whose callback is `callbackName`; empty when it has none.
QString HelpText(const QString& callbackName);

// Shows the help popup ("INFO!") of that control. Nothing else changes.
void ShowHelp(const QString& callbackName);

}  // namespace korvalix
