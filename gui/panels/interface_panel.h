#pragma once

namespace korvalix {

// Shows the controls that belong to the protocol on the protocol selector.
void InitConnectPanel();

// The interface panel closed without Accept: its controls and the link's
// settings go back to the stored ones; a link the last attempt opened with
// other settings is closed.
void RestoreAcceptedConnection();

}  // namespace korvalix
