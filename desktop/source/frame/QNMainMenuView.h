#ifndef QN_UI_QNMAINMENUVIEW_H
#define QN_UI_QNMAINMENUVIEW_H

#include "frame/QNModeView.h"

// Mode 1, main menu: toolbar 407 and the main-menu panel, whose centre stands at one third of
// the view's width at the top. Serves Backup.
class QNMainMenuView : public QNModeView {
    Q_OBJECT

public:
    explicit QNMainMenuView(QNFrameInterface* frame, QWidget* parent = nullptr);

    int Mode() const override { return 1; }
    bool Create() override;

    // The main-menu panel (null until that panel exists).
    QWidget* GetPanel() const { return m_panel; }
    // Left edge of a panel of that width in a view of that width.
    static int PanelLeft(int viewWidth, int panelWidth);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnBackup();

    QWidget* m_panel = nullptr;
};

#endif
