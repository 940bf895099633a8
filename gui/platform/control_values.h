#pragma once
// Reading and writing a control's value by the kind of widget it is. The
// callers (the panel) hold off callbacks while a value is written.

#include "gui/platform/ui.h"

class QComboBox;
class QWidget;

namespace ui::values {

QString text(const QWidget* w);
void setText(QWidget* w, const QString& s);
int intValue(const QWidget* w);
void setInt(QWidget* w, int v);
double doubleValue(const QWidget* w);
void setDouble(QWidget* w, double v);
Rgb colour(const QWidget* w);
void setColour(QWidget* w, Rgb c);

void setRingItems(QComboBox* c, const std::vector<std::pair<QString, int>>& items);
// Item values of a ring listed in its "itemValues" property ("0,100,200"); an
// item without a value stands for its index.
void applyItemValues(QComboBox* c);

// Item changes of an editable list that leave the text being edited alone.
void insertItem(QComboBox* c, int index, const QString& text);
void deleteItems(QComboBox* c, int index, int count);

// Truncation toward zero to a signed 32-bit value, saturating out of range.
int truncToInt(double v);

}  // namespace ui::values
