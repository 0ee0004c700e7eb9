#ifndef QN_UI_QNIMAGETRAYPANEL_H
#define QN_UI_QNIMAGETRAYPANEL_H

#include "tray/QNRefreshablePanel.h"

#include <QWidget>

class QLabel;
class QNElidedLabel;
class QNImageTray;
class QPushButton;

// The right pane of Check, Catalogue and Search mode: the image tray (id 59648) over a status
// line ("UITrayNumOfNumSelectedNumHidden": selected, total and hidden counts, refreshed with
// the panels) and the tools button (id 32814) that opens the tray menu. For a panel w x h:
// the tray takes w x (h - 50), the status line the 16 pixels from h - 50, the button
// 80 x 23 at (w / 2 - 40, h - 27).
class QNImageTrayPanel : public QWidget, public QNRefreshablePanel {
    Q_OBJECT

public:
    static constexpr int ToolsButtonId = 32814;
    static constexpr int StatusLineId = 0xFFFF;

    explicit QNImageTrayPanel(QWidget* parent = nullptr);
    ~QNImageTrayPanel() override;

    QNImageTray* GetTray() const { return m_tray; }
    QNElidedLabel* GetStatusLine() const { return m_status; }
    QPushButton* GetToolsButton() const { return m_tools; }

    // QNRefreshablePanel: the status line follows the tray; nothing is ever unsaved.
    bool IsUnchanged() override { return true; }
    void ConfirmSave() override {}
    void Refresh() override;

    // The tools button: the tray menu at the button's bottom-left corner.
    void OnTrayTools();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QNImageTray* m_tray;
    QNElidedLabel* m_status;
    QPushButton* m_tools;
};

#endif
