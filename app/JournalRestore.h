#pragma once

namespace korvex::app {

class MainWindow;

// At start: tells a journal that could not be opened; when the run before did not end cleanly and
// left rows, asks whether to restore them. Restoring fills both lists as they were and marks a
// collection that was cut as "评论采集中断"; a double-click on its video carries it on from the
// page after the last one done, with that page's saved cursor. Declined, the rows stay in the
// journal but are no longer offered.
void OfferRestore(MainWindow& window);

}  // namespace korvex::app
