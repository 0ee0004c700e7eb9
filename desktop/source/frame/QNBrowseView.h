#ifndef QN_UI_QNBROWSEVIEW_H
#define QN_UI_QNBROWSEVIEW_H

#include "frame/QNModeView.h"

// Mode 5, browse: the choice of year, month or group on the left, the pictures of the choice
// on the right (toolbar 403). The panes load their own content.
class QNBrowseView : public QNModeView {
    Q_OBJECT

public:
    explicit QNBrowseView(QNFrameInterface* frame, QWidget* parent = nullptr);

    int Mode() const override { return 5; }
    bool Create() override;

    static const PaneColumns& Columns();

    // 5056: a new group named in the group dialog, stored at once; the panels refreshed.
    void OnAddGroup();

protected:
    // Left: the browse selection panel (date or group panel); right: the browse panel with
    // the tray.
    QWidget* CreatePane(int column) override;
};

#endif
