#pragma once
// A headless run of the real program in a folder of its own, for the bench
// tools: the resource file beside a settings file that points the link at a
// TCP server, and a popup handler that answers every file dialog with one file.

#include "app/program/startup.h"
#include "app/ui_platform/ui.h"

#include <QCoreApplication>
#include <QFile>
#include <QString>

namespace korvalix::tools {

class AnswerWithFile : public ui::PopupHandler {
public:
    QString path;
    void message(const QString&, const QString&) override {}
    bool confirm(const QString&, const QString&) override { return false; }
    ui::FileAnswer selectFile(const ui::FileRequest&) override { return {1, path}; }
};

// Copies the resource file into `folder` and writes a settings file for
// TCP/IP to 127.0.0.1:port. False when either could not be written.
inline bool PrepareProgramFolder(const QString& folder, int port)
{
    const QString resource = QStringLiteral("/") + QLatin1String(kResourceFile);
    if (!QFile::copy(QCoreApplication::applicationDirPath() + resource, folder + resource))
        return false;
    QFile settings(folder + QStringLiteral("/") + QLatin1String(kSettingsFile));
    if (!settings.open(QIODevice::WriteOnly))
        return false;
    const QByteArray text = QStringLiteral(
                                "[GENERAL INFO]\r\nFILE TYPE = \"Panel Settings\"\r\n\r\n"
                                "[COMMUNICATION SETTINGS]\r\nCOMPROTOCOL = 1\r\n"
                                "IP ADRESS = \"127.0.0.1\"\r\nPORT NUMBER = \"%1\"\r\n\r\n")
                                .arg(port)
                                .toLatin1();
    return settings.write(text) == text.size();
}

}  // namespace korvalix::tools
