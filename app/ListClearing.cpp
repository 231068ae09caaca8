/*
 * Puts an OK/Cancel question over the list's own window and deletes the rows only on OK; the
 * result tells the caller whether that happened, even for a list already empty.
 */
#include "app/ListClearing.h"

#include "app/ReportList.h"
#include "app/WindowTexts.h"
#include "platform/qt/Dialogs.h"

namespace korvex::app {

bool ClearListAfterConfirmation(ReportList* list)
{
    const platform::MessageAnswer answer =
        platform::Dialogs().ShowMessage(list->window(), QString::fromUtf8(kConfirmDeleteMessage),
                                        platform::MessageIcon::None, platform::MessageButtons::OkCancel);
    if (answer != platform::MessageAnswer::Ok)
        return false;
    list->DeleteAllRows();
    return true;
}

}  // namespace korvex::app
