#pragma once
// A numeric field that holds one double exactly. It shows the shortest text
// that reads back as the same double, so no digit of a fitted coefficient is
// lost between the field and an equation file.

#include <QLineEdit>

namespace ui {

class CoefficientField final : public QLineEdit {
    Q_OBJECT
public:
    explicit CoefficientField(QWidget* parent = nullptr);

    void setValue(double v);
    // The double last written, or what the user has typed since (when it parses).
    double value() const;

    // Shortest round-trip text: "0.5", "2043.6634781234567", "1.2345678901234567e-09".
    static QString format(double v);
    static bool parse(const QString& text, double& out);

protected:
    void focusOutEvent(QFocusEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void acceptTypedText();

    double value_ = 0.0;
    QString shown_;  // text that stands for value_
};

}  // namespace ui
