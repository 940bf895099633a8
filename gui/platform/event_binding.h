#pragma once
// Turns what the user does to a control into the events its callback gets.

#include <QString>

class QWidget;

namespace ui {

class QtPanel;

// Commit, right click and, for page graphs, left click of one control.
void bindControl(QWidget* control, QtPanel* panel, const QString& name);
// The commit of one control only: its mouse events and menus stay its own.
void bindCommitOnly(QWidget* control, QtPanel* panel, const QString& name);
// Close request and right double click on the panel background.
void bindPanel(QWidget* window, QtPanel* panel);
// A value was written by the program: the user's next change counts from it.
void rebaseControl(QWidget* control);

}  // namespace ui
