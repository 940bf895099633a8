#pragma once
// A headless run of the real program in a folder of its own, for the bench
// tools: the resource file beside a settings file that points the link at a
// TCP server, and a popup handler that answers every file dialog with one file.

#include "gui/program/startup.h"
#include "gui/platform/ui.h"
#include "storage/accepted_link.h"
#include "storage/panel_settings_file.h"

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
// TCP/IP to 127.0.0.1:port, which the program connects to at start; with
// `sensorSetUp`, that link is also recorded as accepted by the user, as the
// interface panel's Accept does. False when a file could not be written.
inline bool PrepareProgramFolder(const QString& folder, int port, bool sensorSetUp = false)
{
    const QString resource = QStringLiteral("/") + QLatin1String(kResourceFile);
    if (!QFile::copy(QCoreApplication::applicationDirPath() + resource, folder + resource))
        return false;
    // Written by the program's own writer; file dialogs start in `folder`.
    PanelSettingsStore settings;
    settings.dataFilePath = folder.toStdString();
    settings.equationFilePath = settings.dataFilePath;
    settings.connection.ComProtocol = kProtocolTcp;
    settings.connection.ServerAddress = "127.0.0.1";
    settings.connection.PortNumberText = std::to_string(port);
    const std::string path = (folder + QStringLiteral("/") + QLatin1String(kSettingsFile)).toStdString();
    if (!WritePanelSettings(path, settings))
        return false;
    return !sensorSetUp || WriteAcceptedLink(path, ReadConnectionSettings(path)).ok();
}

}  // namespace korvalix::tools
