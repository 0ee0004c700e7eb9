/*
 * Answers three questions for the tray, each accepting a null argument: which main frame belongs
 * to a widget, and whether a picture lies outside the repository or is complete.
 */
#include "tray/ImageTrayHelpers.h"

#include "core/Image.h"
#include "model/records/ImageRecord.h"
#include "model/records/Storage.h"
#include "controls/QNFrameInterface.h"
#include "system/QNMainWindow.h"

#include <QWidget>

namespace ImageTrayHelpers {

QNFrameInterface* MainFrameOf(const QWidget* widget)
{
    if (widget)
        if (auto* frame = dynamic_cast<QNFrameInterface*>(widget->window()))
            return frame;
    return dynamic_cast<QNFrameInterface*>(QNMainWindow::Get());
}

bool IsOutsideRepository(const QN::Image* image)
{
    const QN::Storage* storage = image ? image->GetStorage() : nullptr;
    // A picture without a storage gives false and so does not count as outside.
    return storage && !storage->IsRepository();
}

bool IsComplete(const QN::Image* image)
{
    const QN::ImageRecord* record = image ? image->GetRecord() : nullptr;
    return record && record->GetCataloguingComplete();
}

} // namespace ImageTrayHelpers
