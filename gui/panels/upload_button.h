#pragma once
// The upload button's side of closing the main panel.

#include "gui/panels/link_controller.h"

namespace korvalix {

// True when the main panel may close: no upload is in progress, or the
// technician agreed to stop it ("k of n tables written", default No).
bool ConfirmCloseDuringUpload(const LinkController& linkControl);

}  // namespace korvalix
