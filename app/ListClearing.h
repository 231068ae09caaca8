#pragma once

namespace korvex::app {

class ReportList;

// Empties the list after the user confirms. Running workers are not stopped: they go on adding rows.
bool ClearListAfterConfirmation(ReportList* list);

}  // namespace korvex::app
