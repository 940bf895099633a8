#pragma once
// The main panel drawn from the compensation job (app().job). Nothing on the
// panel shows numbers of another state than the job's: a control's commit
// goes into the job first, what depends on it is drawn again from there, and
// no control is read back to compute, send, save or record.

#include "analysis/job.h"

namespace korvalix {

enum JobViewPart : unsigned {
    kViewDataPages = 1u << 0,  // the rows in use with the fitted curves over them
    kViewTlPages = 1u << 1,    // while shown (AppState::tlPagesShown)
    kViewCfPages = 1u << 2,    // while shown (AppState::cfPagesShown)
    kViewCompPages = 1u << 3,  // the compensated rows, with rows in use
    // The coefficient fields, degrees, set point, model selector, weighting,
    // set-point values, drift table, measured range, set-point warning, the degree advice, coverage and swing warning
    // of the data pages, and the marks of the set point and the range.
    kViewFigures = 1u << 4,
    kViewAll = 0x1Fu,
};
// What a new set point changes.
inline constexpr unsigned kViewSetPointParts = kViewCfPages | kViewCompPages | kViewFigures;

// Draws the parts from the job.
void ShowJob(unsigned parts = kViewAll);

// A coefficient field's commit goes into the job at once (the resource file
// names no callback for them).
void BindCoefficientFields();

}  // namespace korvalix
