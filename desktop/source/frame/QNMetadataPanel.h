#ifndef QN_UI_QNMETADATAPANEL_H
#define QN_UI_QNMETADATAPANEL_H

#include <QWidget>

#include <functional>

class QNPreviewPanel;
class QNSplitterWnd;

// The left pane of Catalogue and Search mode: a splitter of two rows (id 59648), the preview
// of the current picture above ("MetadataPanelTop" high) and the metadata explorer below
// ("MetadataPanelBottom"), each row at least 200 pixels. The explorer keeps 210 pixels when
// the panel shrinks (a panel of 210 pixels or less is left alone). The row heights go back to
// the configuration when the panel is destroyed.
//
// The lower row is a QNMetadataExplorer, or what an installed factory makes instead (tests).
class QNMetadataPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr int SplitterId = 0xE900;
    static constexpr int RowMinimum = 200;
    static constexpr int ExplorerKeep = 210;

    explicit QNMetadataPanel(QWidget* parent = nullptr);
    ~QNMetadataPanel() override;

    QNSplitterWnd* GetSplitter() const { return m_splitter; }
    QNPreviewPanel* GetPreviewPanel() const { return m_preview; }
    QWidget* GetExplorer() const { return m_explorer; }

    // Makes the lower row's window (parent: the splitter). Returns the previous factory.
    using ExplorerFactory = std::function<QWidget*(QWidget* parent)>;
    static ExplorerFactory SetExplorerFactory(ExplorerFactory factory);

    // As wide as the explorer needs at the least (its tree's captions and its blocks), so
    // that the view's splitter never squeezes it below.
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void StoreRowHeights() noexcept;

    QNSplitterWnd* m_splitter;
    QNPreviewPanel* m_preview;
    QWidget* m_explorer;
};

#endif
