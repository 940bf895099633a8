#pragma once
// The main window: the main and interface panels, the 28 tab pages, the
// temperature axis the pages plot against, and whether the user has closed it.

#include <array>
#include <cstdint>
#include <memory>

namespace ui {
class Panel;
}

namespace korvalix {

struct MainWindow {
    MainWindow();
    ~MainWindow();
    MainWindow(const MainWindow&) = delete;
    MainWindow& operator=(const MainWindow&) = delete;

    // Panels and the 28 tab pages (index 6 of each group is its all-channels page).
    std::unique_ptr<ui::Panel> mainPanelOwner, interfacePanelOwner;
    ui::Panel* mainPanel = nullptr;
    ui::Panel* interfacePanel = nullptr;
    std::array<ui::Panel*, 7> dataPages{};
    std::array<ui::Panel*, 7> tlPages{};
    std::array<ui::Panel*, 7> cfPages{};
    std::array<ui::Panel*, 7> compPages{};  // pages 7..13 of the CF tab control

    // 0..99 °C, the x values of every curve and table.
    std::array<std::uint16_t, 100> TemperatureAxis{};

    // Set when the main panel was closed, possibly while a callback still waits;
    // the event loop is then not (re)entered.
    bool quitRequested = false;
};

}  // namespace korvalix
