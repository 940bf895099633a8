/*
 * Looks up a control's right-click help by comparing its callback name against a fixed table of
 * nine name/text pairs, and shows the text found in an "INFO!" popup.
 */
#include "gui/panels/help_texts.h"

#include "gui/platform/ui.h"

#include <array>
#include <utility>

namespace korvalix {

namespace {
// Leading and trailing blanks belong to the texts.
const std::array<std::pair<const char*, const char*>, 9> kHelp{{
    {"CBF_EditSelectSensor", "Select the sensor for temperature compensation."},
    {"CBF_ButtonConnect", " Open a panel to select an interface protocol."},
    {"CBF_EditCommunicationProtocol", " Select RS232 or TCP/IP Interface. "},
    {"CBF_EditSelectComPort", " Select a serial COM-PORT."},
    {"CBF_EditSelectBaudrate",
     "Select the Baudrate for data transfer. \n\nAttention! Sensor and user surface \nmust work with the same "
     "Baudrate. "},
    {"CBF_StringIpAdress", " Select a Server by name or IP address."},
    {"CBF_StringPortNumber", " Select a port number."},
    {"CBF_ButtonTryToConnect", " Try to connect sensor."},
    {"CBF_ButtonAccept", " Accept settings and return to main panel."},
}};
}  // namespace

QString HelpText(const QString& callbackName)
{
    // Linear search in table order, comparing as Latin-1; the first matching name wins.
    for (const auto& [name, text] : kHelp)
        if (callbackName == QLatin1String(name))
            return QString::fromLatin1(text);
    // An unknown name gives an empty string, and ShowHelp still opens the popup, with no text.
    return {};
}

void ShowHelp(const QString& callbackName)
{
    ui::messagePopup(QStringLiteral("INFO!"), HelpText(callbackName));
}

}  // namespace korvalix
