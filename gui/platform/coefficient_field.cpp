/*
 * Holds one double in a line edit and shows the shortest text that reads back as it. setValue
 * stores the double and its text in shown_. value() returns the stored double while the text still
 * equals shown_, and otherwise returns the typed text when parse accepts it. Return and losing
 * focus take the typed text over through acceptTypedText, which puts the held value back when the
 * text does not parse. Escape drops an edit the same way.
 */
#include "gui/platform/coefficient_field.h"

#include <QDoubleValidator>
#include <QKeyEvent>

#include <charconv>

namespace ui {

CoefficientField::CoefficientField(QWidget* parent) : QLineEdit(parent)
{
    // The C locale without group separators keeps input to a '.' decimal point and no thousands
    // commas, the only forms from_chars reads.
    auto* validator = new QDoubleValidator(this);
    QLocale c = QLocale::c();
    c.setNumberOptions(QLocale::RejectGroupSeparator);
    validator->setLocale(c);
    validator->setNotation(QDoubleValidator::ScientificNotation);
    setValidator(validator);
    setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    setValue(0.0);
    connect(this, &QLineEdit::returnPressed, this, &CoefficientField::acceptTypedText);
}

QString CoefficientField::format(double v)
{
    char buf[64];
    // With no format argument, to_chars writes the shortest round-trip form.
    const auto res = std::to_chars(buf, buf + sizeof buf, v);
    return QString::fromLatin1(buf, static_cast<qsizetype>(res.ptr - buf));
}

bool CoefficientField::parse(const QString& text, double& out)
{
    QByteArray bytes = text.trimmed().toLatin1();
    // from_chars takes no explicit plus sign; the validator lets one through.
    if (bytes.startsWith('+'))
        bytes.remove(0, 1);
    if (bytes.isEmpty())
        return false;
    const char* end = bytes.constData() + bytes.size();
    double v = 0.0;
    const auto res = std::from_chars(bytes.constData(), end, v);
    // Trailing characters count as failure: "1.5x" stops before 'x', so ptr does not reach end.
    if (res.ec != std::errc() || res.ptr != end)
        return false;
    out = v;
    return true;
}

void CoefficientField::setValue(double v)
{
    value_ = v;
    shown_ = format(v);
    setText(shown_);
    setCursorPosition(0);
}

double CoefficientField::value() const
{
    if (text() == shown_)
        return value_;
    double typed = 0.0;
    return parse(text(), typed) ? typed : value_;
}

void CoefficientField::acceptTypedText()
{
    if (text() == shown_)
        return;
    double typed = 0.0;
    if (parse(text(), typed))
        setValue(typed);
    else
        setValue(value_);  // half-typed input ("1e-") falls back to the value held
}

void CoefficientField::focusOutEvent(QFocusEvent* e)
{
    acceptTypedText();
    QLineEdit::focusOutEvent(e);
}

void CoefficientField::keyPressEvent(QKeyEvent* e)
{
    if (e->key() == Qt::Key_Escape && text() != shown_) {
        setValue(value_);
        return;
    }
    QLineEdit::keyPressEvent(e);
}

}  // namespace ui
