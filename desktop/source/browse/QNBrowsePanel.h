#ifndef QN_UI_QNBROWSEPANEL_H
#define QN_UI_QNBROWSEPANEL_H

#include <QWidget>

class QNImageTray;

// The right pane of Browse mode: the image tray (id 59649) filling the panel; a double click
// on a picture opens its details.
class QNBrowsePanel : public QWidget {
    Q_OBJECT

public:
    explicit QNBrowsePanel(QWidget* parent = nullptr);
    ~QNBrowsePanel() override;

    QNImageTray* GetTray() const { return m_tray; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    QNImageTray* m_tray;
};

#endif
