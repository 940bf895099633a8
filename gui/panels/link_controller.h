#pragma once
// The link's side of the panels: the sensor link, the link settings as
// stored, the serial devices watched, the upload on the line and the wait for
// the sensor in progress.

#include "core/link_state.h"

#include <QString>

#include <memory>
#include <optional>
#include <vector>

namespace korvalix {

class SensorLink;
class ComPortWatcher;

struct LinkController {
    LinkController();
    ~LinkController();
    LinkController(const LinkController&) = delete;
    LinkController& operator=(const LinkController&) = delete;

    std::unique_ptr<SensorLink> link;
    // The link settings as stored: read from the settings file at start-up,
    // replaced only by the interface panel's Accept. What the panel shows
    // otherwise is tried, never stored.
    ConnectionSettings acceptedConnection;
    // The stored settings name a link the user set up (storage/accepted_link.h).
    bool sensorSetUp = false;
    // Serial devices coming and going refresh the COM port selector.
    std::unique_ptr<ComPortWatcher> portWatcher;

    // The upload in progress: closing the panel asks first.
    struct UploadProgress {
        bool running = false;
        int written = 0;  // tables the sensor accepted
        int total = 0;
    } upload;

    // A wait for the sensor in progress (gui/panels/sensor_wait.h): how deep
    // its scopes nest, whether each control it dims was dimmed before, and the
    // status text a "LINK BUSY" replaced.
    struct SensorWait {
        struct Control {
            bool onMain = true;
            QString name;
            bool dimmedBefore = false;
        };
        int depth = 0;
        std::vector<Control> controls;
        std::optional<QString> statusBeforeBusy;
    } sensorWait;
};

}  // namespace korvalix
