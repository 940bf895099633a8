#pragma once
// The File menu's own commands, for which no button stands: Save report, the
// exports, the verification of a unit and the push of the journal to the plant database. The menu runs these functions themselves, so an entry cannot
// lose its command to a name that is spelt otherwise.

#include "gui/platform/ui.h"

namespace korvalix {

int CBF_MenuSaveReport(const ui::EventInfo& e);
int CBF_MenuExportCfCsv(const ui::EventInfo& e);
int CBF_MenuExportTlCsv(const ui::EventInfo& e);
int CBF_MenuExportCoefficientsCsv(const ui::EventInfo& e);
int CBF_MenuExportGraphImage(const ui::EventInfo& e);
int CBF_MenuPushJournal(const ui::EventInfo& e);
int CBF_MenuVerify(const ui::EventInfo& e);

}  // namespace korvalix
