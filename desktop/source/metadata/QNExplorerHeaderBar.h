#ifndef QN_UI_QNEXPLORERHEADERBAR_H
#define QN_UI_QNEXPLORERHEADERBAR_H

#include <QFont>
#include <QString>
#include <QWidget>

class QNIconButton;
class QNMetadataView;

// The bar above the metadata explorer's tree and view: the caption "UIExplorerCaption" and the
// save-all and revert-all buttons, which stand above the Save and Revert buttons of the blocks.
// Both buttons are enabled while some shown block holds edits (the view relays the blocks'
// changed, saved and reverted notifications here).
class QNExplorerHeaderBar : public QWidget {
    Q_OBJECT

public:
    static constexpr int SaveAllId = 56003;
    static constexpr int RevertAllId = 56004;
    // The least height; a caption font that needs more gets it (PreferredHeight).
    static constexpr int Height = 24;

    explicit QNExplorerHeaderBar(QWidget* parent = nullptr);
    ~QNExplorerHeaderBar() override;

    void SetView(QNMetadataView* view) { m_view = view; }
    // Lines the buttons up with the blocks' Save and Revert buttons (nothing without a tree).
    Q_INVOKABLE void PlaceButtons();

    void OnSaveAll();
    void OnRevertAll();

    const QString& GetCaption() const { return m_caption; }
    // As high as the caption's font needs (24 at the least), and as wide as the caption with
    // the buttons' room beside it.
    int PreferredHeight() const;
    int CaptionWidth() const;
    // The bold caption font of the application, or the bar's own font in bold.
    QFont CaptionFont() const;
    QNIconButton* SaveAllButton() const { return m_saveAll; }
    QNIconButton* RevertAllButton() const { return m_revertAll; }

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void EnableButtons(bool enable);

    QString m_caption;
    QNIconButton* m_saveAll = nullptr;
    QNIconButton* m_revertAll = nullptr;
    QNMetadataView* m_view = nullptr;
};

#endif
