/*
 * Reads and writes a control's text, int, double and colour by testing which widget class it is. A
 * subclass is tested before its base (CoefficientField before QLineEdit), since the first match
 * decides. Ring items carry their value as item data, and an item without data stands for its
 * index. Ordinary widgets keep their colour in the palette role that paints their face, while a
 * ColourIndicator keeps its own. The editable-list helpers save the text being typed before they
 * change items and put it back after.
 */
#include "gui/platform/control_values.h"

#include "gui/platform/accessibility.h"
#include "gui/platform/coefficient_field.h"
#include "gui/platform/colour_indicator.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDoubleSpinBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QProgressBar>
#include <QSpinBox>
#include <QTabWidget>
#include <QTextEdit>

#include <climits>
#include <cmath>

namespace ui::values {

namespace {

QColor toColor(Rgb rgb)
{
    // Rgb is packed as 0xRRGGBB: 0x3366CC gives red 0x33, green 0x66 and blue 0xCC. toRgb packs it
    // back the same way and drops alpha.
    return QColor::fromRgb((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF);
}
Rgb toRgb(const QColor& c)
{
    return (Rgb(c.red()) << 16) | (Rgb(c.green()) << 8) | Rgb(c.blue());
}

int itemValue(const QComboBox* c, int index)
{
    const QVariant v = c->itemData(index);
    return v.isValid() ? v.toInt() : index;
}

// The palette role that paints the face of a control of this kind.
QPalette::ColorRole faceRole(const QWidget* w)
{
    // Editing fields paint on Base, buttons on Button and a progress bar on Highlight; anything
    // else paints on Window.
    if (qobject_cast<const QLineEdit*>(w) || qobject_cast<const QAbstractSpinBox*>(w) ||
        qobject_cast<const QPlainTextEdit*>(w) || qobject_cast<const QTextEdit*>(w))
        return QPalette::Base;
    if (qobject_cast<const QAbstractButton*>(w))
        return QPalette::Button;
    if (const auto* c = qobject_cast<const QComboBox*>(w))
        return c->isEditable() ? QPalette::Base : QPalette::Button;
    if (qobject_cast<const QProgressBar*>(w))
        return QPalette::Highlight;
    return QPalette::Window;
}

}  // namespace

int truncToInt(double v)
{
    // NaN gives 0, and anything beyond the int range gives its bound: 3e9 gives INT_MAX, while
    // -2.7 gives -2.
    if (std::isnan(v))
        return 0;
    if (v >= static_cast<double>(INT_MAX))
        return INT_MAX;
    if (v <= static_cast<double>(INT_MIN))
        return INT_MIN;
    return static_cast<int>(v);
}

QString text(const QWidget* w)
{
    if (const auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text();
    if (const auto* c = qobject_cast<const QComboBox*>(w))
        return c->currentText();
    if (const auto* t = qobject_cast<const QPlainTextEdit*>(w))
        return t->toPlainText();
    if (const auto* t = qobject_cast<const QTextEdit*>(w))
        return t->toPlainText();
    if (const auto* s = qobject_cast<const QAbstractSpinBox*>(w))
        return s->text();
    if (const auto* l = qobject_cast<const QLabel*>(w))
        return l->text();
    if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->text();
    if (const auto* t = qobject_cast<const QTabWidget*>(w))
        return t->tabText(t->currentIndex());
    if (const auto* p = qobject_cast<const QProgressBar*>(w))
        return p->text();
    return {};
}

void setText(QWidget* w, const QString& s)
{
    if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setText(s);
        e->setCursorPosition(0);  // the start of a long text is the part that says most
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        // A non-editable ring changes only when the text is exactly one of its items; any other
        // text leaves the selection as it is.
        if (c->isEditable())
            c->setEditText(s);
        else if (const int i = c->findText(s, Qt::MatchExactly); i >= 0)
            c->setCurrentIndex(i);
    } else if (auto* t = qobject_cast<QPlainTextEdit*>(w)) {
        t->setPlainText(s);
    } else if (auto* t = qobject_cast<QTextEdit*>(w)) {
        t->setPlainText(s);
    } else if (auto* sb = qobject_cast<QSpinBox*>(w)) {
        // Text that is not a whole number reads as 0, which the spin box then clamps to its range.
        sb->setValue(s.trimmed().toInt());
    } else if (auto* d = qobject_cast<QDoubleSpinBox*>(w)) {
        d->setValue(QLocale::c().toDouble(s.trimmed()));
    } else if (auto* l = qobject_cast<QLabel*>(w)) {
        l->setText(s);
        describeValue(l);
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        b->setText(s);
    }
}

int intValue(const QWidget* w)
{
    if (const auto* s = qobject_cast<const QSpinBox*>(w))
        return s->value();
    if (const auto* c = qobject_cast<const QComboBox*>(w))
        return c->currentIndex() < 0 ? 0 : itemValue(c, c->currentIndex());
    if (const auto* d = qobject_cast<const QDoubleSpinBox*>(w))
        return truncToInt(d->value());
    // Tested before QLineEdit, which it derives from: there "2.5" would read through toInt as 0,
    // here it truncates to 2.
    if (const auto* f = qobject_cast<const CoefficientField*>(w))
        return truncToInt(f->value());
    if (const auto* e = qobject_cast<const QLineEdit*>(w))
        return e->text().trimmed().toInt();
    if (const auto* p = qobject_cast<const QProgressBar*>(w))
        return p->value();
    if (const auto* t = qobject_cast<const QTabWidget*>(w))
        return t->currentIndex();
    if (const auto* b = qobject_cast<const QAbstractButton*>(w))
        return b->isChecked() ? 1 : 0;
    return 0;
}

void setInt(QWidget* w, int v)
{
    if (auto* s = qobject_cast<QSpinBox*>(w)) {
        s->setValue(v);
    } else if (auto* c = qobject_cast<QComboBox*>(w)) {
        for (int i = 0; i < c->count(); ++i) {
            if (itemValue(c, i) == v) {
                c->setCurrentIndex(i);
                // An editable ring shows the item, not what was typed before.
                if (c->isEditable())
                    c->setEditText(c->itemText(i));
                return;
            }
        }
        // A value the list does not offer is kept as an item of its own, so that
        // reading the ring back gives what was written.
        c->addItem(QString::number(v), v);
        c->setCurrentIndex(c->count() - 1);
    } else if (auto* d = qobject_cast<QDoubleSpinBox*>(w)) {
        d->setValue(v);
    } else if (auto* f = qobject_cast<CoefficientField*>(w)) {
        f->setValue(v);
    } else if (auto* e = qobject_cast<QLineEdit*>(w)) {
        e->setText(QString::number(v));
    } else if (auto* p = qobject_cast<QProgressBar*>(w)) {
        p->setValue(v);
    } else if (auto* t = qobject_cast<QTabWidget*>(w)) {
        t->setCurrentIndex(v);
    } else if (auto* b = qobject_cast<QAbstractButton*>(w)) {
        b->setChecked(v != 0);
    }
}

double doubleValue(const QWidget* w)
{
    if (const auto* f = qobject_cast<const CoefficientField*>(w))
        return f->value();
    if (const auto* d = qobject_cast<const QDoubleSpinBox*>(w))
        return d->value();
    if (const auto* e = qobject_cast<const QLineEdit*>(w)) {
        double v = 0.0;
        return CoefficientField::parse(e->text(), v) ? v : 0.0;
    }
    // Other kinds read through intValue, so a checked button gives 1.0 and a ring gives its item
    // value.
    return intValue(w);
}

void setDouble(QWidget* w, double v)
{
    if (auto* f = qobject_cast<CoefficientField*>(w))
        f->setValue(v);
    else if (auto* d = qobject_cast<QDoubleSpinBox*>(w))
        d->setValue(v);
    else if (auto* e = qobject_cast<QLineEdit*>(w))
        e->setText(CoefficientField::format(v));
    else
        setInt(w, truncToInt(v));
}

Rgb colour(const QWidget* w)
{
    if (const auto* lamp = qobject_cast<const ColourIndicator*>(w))
        return toRgb(lamp->colour());
    // A plain widget reads back the palette colour that setColour writes, for the role faceRole
    // picks.
    return toRgb(w->palette().color(faceRole(w)));
}

void setColour(QWidget* w, Rgb c)
{
    if (auto* lamp = qobject_cast<ColourIndicator*>(w)) {
        lamp->setColour(toColor(c));
        return;
    }
    QPalette pal = w->palette();
    const QPalette::ColorRole role = faceRole(w);
    pal.setColor(role, toColor(c));
    // A ring's face is Base or Button depending on whether it is editable; setting both lets the
    // colour show either way.
    if (qobject_cast<QComboBox*>(w))
        pal.setColor(QPalette::Button, toColor(c));
    w->setPalette(pal);
    // A colour in the Window role shows only when the widget fills its own background.
    if (role == QPalette::Window)
        w->setAutoFillBackground(true);
}

void setRingItems(QComboBox* c, const std::vector<std::pair<QString, int>>& items)
{
    // INT_MIN stands for no current item.
    const int current = c->currentIndex() < 0 ? INT_MIN : itemValue(c, c->currentIndex());
    // Text being typed into an editable ring survives a new list.
    const QString edited = c->currentText();
    // Typing means the shown text is not the current item's text, or no item is current.
    const bool typing = c->isEditable() && (c->currentIndex() < 0 || c->itemText(c->currentIndex()) != edited);
    // clear() empties the edit text too, so the text is saved before it.
    c->clear();
    for (const auto& [label, value] : items)
        c->addItem(label, value);
    // Keep the value shown before, when the new list still offers it.
    for (int i = 0; i < c->count(); ++i)
        if (itemValue(c, i) == current)
            c->setCurrentIndex(i);
    // This comes after the loop because choosing an index replaces the edit text with the item's
    // own.
    if (typing)
        c->setEditText(edited);
}

void applyItemValues(QComboBox* c)
{
    const QVariant prop = c->property("itemValues");
    if (!prop.isValid())
        return;
    // "0,,200" splits into two entries, so 200 goes to item 1; on a four-item ring, items 2 and 3
    // are left as they were.
    QStringList list = prop.toString().split(QLatin1Char(','), Qt::SkipEmptyParts);
    for (int i = 0; i < c->count() && i < list.size(); ++i) {
        bool ok = false;
        const int v = list[i].trimmed().toInt(&ok);
        if (ok)
            c->setItemData(i, v);
    }
}

namespace {

// An editable list keeps the text being edited through changes of its items;
// it stands on an item only when that item is the text.
void restoreEdited(QComboBox* c, const QString& edited)
{
    if (!c->isEditable())
        return;
    // With no matching item, findText gives -1, which clears the current item.
    if (c->currentIndex() < 0 || c->itemText(c->currentIndex()) != edited)
        c->setCurrentIndex(c->findText(edited, Qt::MatchExactly | Qt::MatchCaseSensitive));
    // Setting an index replaces the edit text, so the saved text is written back when it differs.
    if (c->currentText() != edited)
        c->setEditText(edited);
}

}  // namespace

void insertItem(QComboBox* c, int index, const QString& text)
{
    const QString edited = c->currentText();
    c->insertItem(index, text);
    // Inserting into an empty list makes the new item current, which would replace the text being
    // typed.
    restoreEdited(c, edited);
}

void deleteItems(QComboBox* c, int index, int count)
{
    if (index < 0 || index >= c->count())
        return;
    const QString edited = c->currentText();
    // A negative count removes to the end. Index 1 with count 2 on five items gives end 3 and
    // removes items 2 then 1.
    const int end = count < 0 ? c->count() : std::min(c->count(), index + count);
    // Removal runs from the back, so taking out an item does not shift those still to go.
    for (int i = end - 1; i >= index; --i)
        c->removeItem(i);
    restoreEdited(c, edited);
}

}  // namespace ui::values
