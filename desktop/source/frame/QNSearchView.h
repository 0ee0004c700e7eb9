#ifndef QN_UI_QNSEARCHVIEW_H
#define QN_UI_QNSEARCHVIEW_H

#include "frame/QNModeView.h"

// Mode 4, search: the metadata panel (read only) on the left, the tray with the found
// pictures on the right (toolbar 402). The tray stays empty until a search runs.
class QNSearchView : public QNModeView {
    Q_OBJECT

public:
    explicit QNSearchView(QNFrameInterface* frame, QWidget* parent = nullptr);

    int Mode() const override { return 4; }
    bool Create() override;

    static const PaneColumns& Columns();

    // 32834 and 32835: the search sheet, new or opened on the last search.
    void OnNewSearch();
    void OnEditSearch();
    // 32836: the last search run stored under a name the user enters.
    void OnSaveSearch();

protected:
    // Left: the metadata panel; right: the image tray panel.
    QWidget* CreatePane(int column) override;
    // A stored left width below 540 starts at 520.
    int LeftFloor(int stored) const override;
};

#endif
