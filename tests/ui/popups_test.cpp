// The popup seam: a scripted handler answers every popup; without one the
// Qt dialogs appear (never native ones when there is no display).

#include "tests/ui/panel_fixture.h"

#include <QApplication>
#include <QDialogButtonBox>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QTemporaryDir>
#include <QTimer>

#include <deque>

namespace uitest {
namespace {

// Answers popups from a script. Message and confirm texts are logged as "title|text". Each confirm
// consumes the front entry of answers, so a test must load one answer per confirm it triggers.
// File requests are logged and always answered with the same fixed answer.
class ScriptedPopups final : public ui::PopupHandler {
public:
    void message(const QString& title, const QString& text) override { shown.push_back(title + "|" + text); }
    bool confirm(const QString& title, const QString& text) override
    {
        shown.push_back(title + "|" + text);
        const bool yes = answers.front();
        answers.pop_front();
        return yes;
    }
    ui::FileAnswer selectFile(const ui::FileRequest& r) override
    {
        requests.push_back(r);
        return file;
    }

    std::vector<QString> shown;
    std::deque<bool> answers;
    std::vector<ui::FileRequest> requests;
    // Result 2 with a path is what the real dialog reports for a save to a new file name, as in
    // the file dialog test below.
    ui::FileAnswer file{2, "/tmp/equation.equ"};
};

// A popup under a wait cursor asks for an answer: the cursor is an arrow
// while it is up and the wait cursor again afterwards.
TEST(UiPopupSeamTest, WaitCursorIsOffWhileAPopupAsks)
{
    // At each popup, records whether any wait cursor is active, by either the flag or an override
    // cursor. The comma expressions call note before returning the answer.
    class CursorWatch final : public ui::PopupHandler {
    public:
        void message(const QString&, const QString&) override { note(); }
        bool confirm(const QString&, const QString&) override { return note(), true; }
        ui::FileAnswer selectFile(const ui::FileRequest&) override { return note(), ui::FileAnswer{}; }
        void note() { waitingDuring.push_back(ui::isWaitCursorOn() || QApplication::overrideCursor() != nullptr); }
        std::vector<bool> waitingDuring;
    } watch;
    ui::setPopupHandler(&watch);
    ui::setWaitCursor(true);
    ui::messagePopup("ATTENTION!", "no data rows found");
    ui::confirmPopup("ATTENTION!", "Proceed?");
    ui::fileSelectPopup({});
    // Captured before the cursor is switched off: the wait cursor must be back on once the popups
    // return.
    const bool waitingAfter = ui::isWaitCursorOn() && QApplication::overrideCursor() != nullptr;
    ui::setWaitCursor(false);
    ui::setPopupHandler(nullptr);
    EXPECT_EQ(watch.waitingDuring, (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(waitingAfter);
    // With the wait cursor off, no override cursor may remain on the application's stack.
    EXPECT_EQ(QApplication::overrideCursor(), nullptr);
}

TEST(UiPopupSeamTest, ScriptedHandlerAnswersEveryPopup)
{
    ScriptedPopups script;
    // The two confirms below consume these answers in order: yes first, then no.
    script.answers = {true, false};
    ui::setPopupHandler(&script);

    ui::messagePopup("INFO!", "Select the sensor for temperature compensation.");
    EXPECT_TRUE(
        ui::confirmPopup("ATTENTION!", "Selected file is not a equation file! \nDo you want to proceed anyway?"));
    EXPECT_FALSE(ui::confirmPopup("ATTENTION!", "again"));
    // The request fields are, in order, start directory, default name, filter, title and save
    // flag, as the checks below read them back.
    const ui::FileAnswer a = ui::fileSelectPopup({"/data", "equation.equ", "*.equ", "equation", true});
    ui::setPopupHandler(nullptr);

    ASSERT_EQ(script.shown.size(), 3u);
    EXPECT_EQ(script.shown[0], "INFO!|Select the sensor for temperature compensation.");
    EXPECT_EQ(a.result, 2);
    EXPECT_EQ(a.path, "/tmp/equation.equ");
    ASSERT_EQ(script.requests.size(), 1u);
    EXPECT_EQ(script.requests[0].startDir, "/data");
    EXPECT_EQ(script.requests[0].defaultName, "equation.equ");
    EXPECT_EQ(script.requests[0].filter, "*.equ");
    EXPECT_EQ(script.requests[0].title, "equation");
    EXPECT_TRUE(script.requests[0].save);
}

// Runs `act` on the modal dialog as soon as it is up.
void whenDialogUp(std::function<void(QWidget*)> act)
{
    // The popup call blocks in its own event loop, so this must be scheduled before it. The zero
    // timer fires once that loop runs; if no modal widget is up yet, it reschedules itself for the
    // next pass.
    QTimer::singleShot(0, [act] {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal) {
            whenDialogUp(act);
            return;
        }
        act(modal);
    });
}

// The message box must show the title and text unchanged, in plain text. In the confirm box, Yes
// must return true and No false.
TEST(UiRealPopupsTest, MessageAndConfirmUseMessageBoxes)
{
    QString seenTitle, seenText;
    Qt::TextFormat format = Qt::AutoText;
    whenDialogUp([&](QWidget* w) {
        auto* box = qobject_cast<QMessageBox*>(w);
        ASSERT_NE(box, nullptr);
        seenTitle = box->windowTitle();
        seenText = box->text();
        format = box->textFormat();
        box->button(QMessageBox::Ok)->click();
    });
    ui::messagePopup("INFO!", " Try to connect sensor.");
    EXPECT_EQ(seenTitle, "INFO!");
    EXPECT_EQ(seenText, " Try to connect sensor.");
    EXPECT_EQ(format, Qt::PlainText);

    for (const bool yes : {true, false}) {
        whenDialogUp([yes](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            box->button(yes ? QMessageBox::Yes : QMessageBox::No)->click();
        });
        EXPECT_EQ(ui::confirmPopup("ATTENTION!", "Proceed?"), yes);
    }
}

// A file name or file content quoted in a popup is shown as it is, never
// read as markup (a file named "<b>run</b>.dat" shows its angle brackets).
TEST(UiRealPopupsTest, PopupTextIsPlainText)
{
    // The string mixes markup with quotes. Shown as plain text, it must appear character for
    // character.
    const QString quoted = "Line 3 of <img src=x>run<b>1</b>.dat: unexpected \"<html>\"";
    for (const bool confirm : {false, true}) {
        SCOPED_TRACE(confirm ? "confirm" : "message");
        Qt::TextFormat format = Qt::AutoText;
        QString shown;
        whenDialogUp([&](QWidget* w) {
            auto* box = qobject_cast<QMessageBox*>(w);
            ASSERT_NE(box, nullptr);
            format = box->textFormat();
            auto* label = box->findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
            ASSERT_NE(label, nullptr);
            // Records the label text only when the label itself is in plain-text mode; otherwise
            // shown stays empty and the comparison fails.
            shown = label->textFormat() == Qt::PlainText ? label->text() : QString();
            box->button(confirm ? QMessageBox::No : QMessageBox::Ok)->click();
        });
        if (confirm)
            ui::confirmPopup("ATTENTION!", quoted);
        else
            ui::messagePopup("ATTENTION!", quoted);
        EXPECT_EQ(format, Qt::PlainText);
        EXPECT_EQ(shown, quoted);
    }
}

// Opening an existing file gives 1, cancelling gives 0 with an empty path, and saving to a new
// name gives 2. Every dialog must open in the requested directory, carry the requested title and
// be Qt's own dialog rather than a native one.
TEST(UiRealPopupsTest, FileDialogReportsExistingNewOrNothing)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString existing = dir.filePath("run1.dat");
    {
        QFile f(existing);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("DATE\r\n");
    }

    struct Case {
        bool save;
        QString choose;  // empty: cancel
        int result;
    };
    const Case cases[]{
        {false, existing, 1},
        {false, QString(), 0},
        {true, dir.filePath("equation.equ"), 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.result);
        QString title, directory;
        bool native = true;
        whenDialogUp([&](QWidget* w) {
            auto* dialog = qobject_cast<QFileDialog*>(w);
            ASSERT_NE(dialog, nullptr);
            title = dialog->windowTitle();
            directory = dialog->directory().absolutePath();
            // The dialog counts as native unless the DontUseNativeDialog option is set.
            native = !dialog->testOption(QFileDialog::DontUseNativeDialog);
            if (c.choose.isEmpty()) {
                dialog->reject();
            } else {
                dialog->selectFile(c.choose);
                QMetaObject::invokeMethod(dialog, "accept");
            }
        });
        const ui::FileAnswer a =
            ui::fileSelectPopup({dir.path(), c.save ? "equation.equ" : "*.dat", c.save ? "*.equ" : "*.dat",
                                 c.save ? "equation" : "Data File", c.save});
        EXPECT_EQ(a.result, c.result);
        EXPECT_EQ(a.path, c.choose);
        EXPECT_EQ(title, c.save ? "equation" : "Data File");
        EXPECT_EQ(directory, QDir(dir.path()).absolutePath());
        EXPECT_FALSE(native);
    }
}

}  // namespace
}  // namespace uitest
