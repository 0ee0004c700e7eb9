#ifndef QN_UI_QNBROWSESELECTIONPANEL_H
#define QN_UI_QNBROWSESELECTIONPANEL_H

#include <QWidget>

class QComboBox;
class QLabel;
class QNDateBrowsePanel;
class QNGroupBrowsePanel;

// The left pane of Browse mode: a title, a combo choosing to browse by date or by groups, and
// below it the date panel or the group panel. A choice in either runs a search whose result
// fills the image tray of the right pane (QNBrowseSearch); switching between the two keeps
// the tray's pictures.
class QNBrowseSelectionPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int ModeComboId = 811;
    static constexpr int SubPanelId = 59648;
    // Item data of the combo's two items.
    static constexpr int ByDate = 1;
    static constexpr int ByGroups = 0;

    explicit QNBrowseSelectionPanel(QWidget* parent = nullptr);
    ~QNBrowseSelectionPanel() override;

    QLabel* Title() const { return m_title; }
    QComboBox* ModeCombo() const { return m_combo; }
    QNGroupBrowsePanel* GroupPanel() const { return m_groupPanel; }
    QNDateBrowsePanel* DatePanel() const { return m_datePanel; }

    // As wide as the title, the choice and the group panel's choices need.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void OnModeChanged();

    QLabel* m_title = nullptr;
    QComboBox* m_combo = nullptr;
    QNGroupBrowsePanel* m_groupPanel = nullptr;
    QNDateBrowsePanel* m_datePanel = nullptr;
};

#endif
