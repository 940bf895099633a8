/*
 * Runs the stored refresh before opening the list, so it shows current items.
 */
#include "gui/platform/refreshed_list.h"

namespace ui {

void RefreshedList::showPopup()
{
    // Without a refresh set, the list opens unchanged.
    if (refresh_)
        refresh_();
    QComboBox::showPopup();
}

}  // namespace ui
