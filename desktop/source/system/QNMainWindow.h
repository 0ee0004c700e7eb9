#ifndef QN_UI_QNMAINWINDOW_H
#define QN_UI_QNMAINWINDOW_H

class QWidget;

// The program's main window as the rooms below the frame see it: the owner of their dialogs
// and boxes, and (cast to QNFrameInterface) the frame they may ask for its mode, commands and
// status pane. The application sets it once it has built the main window and clears it before
// the window goes; windows built on their own (in tests) find none.
class QNMainWindow {
public:
    static QWidget* Get();
    static void Set(QWidget* window);
};

#endif
