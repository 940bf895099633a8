#pragma once
// The two settings the rewriter program alternates between; the crash test
// compares the file with their texts.

#include "storage/panel_settings_file.h"

namespace korvalix::test {

inline PanelSettingsStore RewriterContent(int which)
{
    PanelSettingsStore store;
    store.connection.ComProtocol = static_cast<std::uint16_t>(which);
    if (which == 0) {
        store.dataFilePath = "D:\\Bench\\run1.dat";
        store.addresses = {"192.0.2.10"};
    } else {
        // Longer than a page in all, with continuation lines, so that a torn
        // write could not pass for the other content.
        store.geometry = {2, 0, 0, 1920, 1080};
        store.dataFilePath = "/home/bench/" + std::string(180, 'd') + "/run2.dat";
        store.equationFilePath = "/home/bench/equations/" + std::string(200, 'e') + ".equ";
        for (int i = 0; i < 10; ++i)
            store.addresses.push_back("sensor-" + std::to_string(i) + "." + std::string(300, 'h'));
        store.potency = {1, 2, 3, 4, 3, 2};
    }
    return store;
}

}  // namespace korvalix::test
