#ifndef QN_TRAY_IMAGETRAYHELPERS_H
#define QN_TRAY_IMAGETRAYHELPERS_H

class QNFrameInterface;
class QWidget;

namespace QN {
class Image;
}

// What several parts of the image tray ask about its window and its pictures.
namespace ImageTrayHelpers {

// The main frame of the widget's window, else the program's main window (null when neither is
// a frame).
QNFrameInterface* MainFrameOf(const QWidget* widget);
// The picture lies on an overspill volume (not in the repository).
bool IsOutsideRepository(const QN::Image* image);
// The picture is marked cataloguing complete.
bool IsComplete(const QN::Image* image);

} // namespace ImageTrayHelpers

#endif
