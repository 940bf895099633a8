/*
 * Routes the program's popups (messages, yes/no questions, file choice and text entry) to one
 * handler: the PopupHandler installed with setPopupHandler, or else built-in Qt dialogs. Each
 * popup turns a shown wait cursor off while it is up and back on afterwards. While a
 * FileRequestAnswer lives, the next file popup returns its path at once, without a dialog and
 * without asking the handler; later file popups go to the handler again.
 */
#include "gui/platform/ui.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QLineEdit>
#include <QFileInfo>
#include <QMessageBox>

namespace ui {

namespace {

// Qt's own dialog wherever a native one cannot appear (headless platforms).
bool nativeDialogsUsable()
{
    // "offscreen" and "minimal" are Qt's platform plugins without a real display, where a native
    // file dialog cannot be shown.
    const QString platform = QGuiApplication::platformName();
    return platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
}

QWidget* dialogParent()
{
    return QApplication::activeWindow();
}

class DialogPopups final : public PopupHandler {
public:
    void message(const QString& title, const QString& text) override
    {
        QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, dialogParent());
        // Texts quote file names and file content: never read them as markup.
        box.setTextFormat(Qt::PlainText);
        box.exec();
    }

    bool confirm(const QString& title, const QString& text) override
    {
        QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No, dialogParent());
        box.setTextFormat(Qt::PlainText);
        box.setDefaultButton(QMessageBox::No);
        return box.exec() == QMessageBox::Yes;
    }

    // The request's filter comes first and "All files (*)" is always added last, so a filter of
    // "*" or "*.*" is dropped as a duplicate: "Text (*.txt)" gives ["Text (*.txt)", "All files
    // (*)"], while "*" gives only ["All files (*)"].
    FileAnswer selectFile(const FileRequest& req) override
    {
        QFileDialog dialog(dialogParent(), req.title, req.startDir);
        if (!nativeDialogsUsable())
            dialog.setOption(QFileDialog::DontUseNativeDialog);
        QStringList filters;
        if (!req.filter.isEmpty() && req.filter != QLatin1String("*") && req.filter != QLatin1String("*.*"))
            filters << req.filter;
        filters << QStringLiteral("All files (*)");
        dialog.setNameFilters(filters);
        if (req.save) {
            dialog.setAcceptMode(QFileDialog::AcceptSave);
            dialog.setFileMode(QFileDialog::AnyFile);
        } else {
            dialog.setAcceptMode(QFileDialog::AcceptOpen);
            dialog.setFileMode(QFileDialog::ExistingFile);
        }
        // A default name with a wildcard is a file pattern, not a name to offer.
        if (!req.defaultName.isEmpty() && !req.defaultName.contains(QLatin1Char('*')) &&
            !req.defaultName.contains(QLatin1Char('?')))
            dialog.selectFile(req.defaultName);
        // Cancelling, or accepting with nothing selected, returns a default FileAnswer.
        if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty())
            return {};
        const QString path = dialog.selectedFiles().constFirst();
        // 1 when the chosen path exists, 2 when it does not yet; only save mode lets a new name
        // through.
        return {QFileInfo::exists(path) ? 1 : 2, path};
    }

    QString askText(const QString& title, const QString& text, const QString& offered) override
    {
        bool ok = false;
        const QString answer = QInputDialog::getText(dialogParent(), title, text, QLineEdit::Normal, offered, &ok);
        // A cancelled dialog gives an empty string, the same as an accepted empty answer.
        return ok ? answer : QString();
    }
};

// A reference to the slot itself, so setPopupHandler can write it; nullptr means the built-in
// dialogs are used.
PopupHandler*& installed()
{
    static PopupHandler* handler = nullptr;
    return handler;
}

// The built-in dialogs object is made on first use and stays for the program's life.
PopupHandler& handler()
{
    static DialogPopups dialogs;
    PopupHandler* h = installed();
    return h ? *h : dialogs;
}

// The wait cursor says "nothing to do but wait"; a popup asks for an answer.
// It is off while the popup is up and back on afterwards.
class WaitCursorPause {
public:
    WaitCursorPause() : wasOn_(isWaitCursorOn())
    {
        if (wasOn_)
            setWaitCursor(false);
    }
    ~WaitCursorPause()
    {
        if (wasOn_)
            setWaitCursor(true);
    }
    WaitCursorPause(const WaitCursorPause&) = delete;
    WaitCursorPause& operator=(const WaitCursorPause&) = delete;

private:
    bool wasOn_;
};

// active while a FileRequestAnswer is alive; used once its path has been handed out.
struct PendingAnswer {
    bool active = false;
    bool used = false;
    QString path;
};

PendingAnswer& pending()
{
    static PendingAnswer answer;
    return answer;
}

}  // namespace

// There is one slot: a newer answer replaces an older one, and destroying either clears it.
FileRequestAnswer::FileRequestAnswer(const QString& path)
{
    pending() = {true, false, path};
}

FileRequestAnswer::~FileRequestAnswer()
{
    pending() = {};
}

bool FileRequestAnswer::used() const
{
    return pending().used;
}

void setPopupHandler(PopupHandler* h)
{
    installed() = h;
}

void messagePopup(const QString& title, const QString& text)
{
    const WaitCursorPause pause;
    handler().message(title, text);
}

bool confirmPopup(const QString& title, const QString& text)
{
    const WaitCursorPause pause;
    return handler().confirm(title, text);
}

FileAnswer fileSelectPopup(const FileRequest& req)
{
    // The pre-set answer is checked before the wait cursor is paused, since no popup appears; it
    // is handed out only once.
    if (PendingAnswer& answer = pending(); answer.active && !answer.used) {
        answer.used = true;
        return {QFileInfo::exists(answer.path) ? 1 : 2, answer.path};
    }
    const WaitCursorPause pause;
    return handler().selectFile(req);
}

QString textPopup(const QString& title, const QString& text, const QString& offered)
{
    const WaitCursorPause pause;
    return handler().askText(title, text, offered);
}

}  // namespace ui
