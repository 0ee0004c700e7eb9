#ifndef QN_UI_QNCHECKVIEW_H
#define QN_UI_QNCHECKVIEW_H

#include "frame/QNModeView.h"

// Mode 2, check: the preview of the current picture on the left, the tray of the pictures
// that are imported but not yet accepted on the right (toolbar 400).
class QNCheckView : public QNModeView {
    Q_OBJECT

public:
    explicit QNCheckView(QNFrameInterface* frame, QWidget* parent = nullptr);

    int Mode() const override { return 2; }
    bool Create() override;

    static const PaneColumns& Columns();

protected:
    // Left: the preview panel; right: the image tray panel.
    QWidget* CreatePane(int column) override;
};

#endif
