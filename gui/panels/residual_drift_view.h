#pragma once
// Main-panel side of the residual drift: what the tables of the TL curves and
// the set-point temperature shown would do to the loaded rows, in the drift
// table beside the set-point values and on the compensated pages; the
// measured range on every page and the warning beside the set-point field.

namespace korvalix {

// Recomputes and shows everything above. Runs wherever the CF tables are
// (re)computed: calculate CF, upload, a data file loaded, a degree changed.
void ShowResidualDrift();

// Blanks the drift table, the range and the warning and clears the
// compensated pages (a failed load, an equation file loaded).
void ClearResidualDrift();

// The warning beside the set-point field: shown while the set-point
// temperature lies outside the measured range. Never blocks.
void ShowSetPointWarning();

}  // namespace korvalix
