#pragma once

namespace korvalix {

// Shows the controls that belong to the protocol on the protocol selector.
void InitConnectPanel();

}  // namespace korvalix
