#ifndef QN_UI_QNSPLITTERWND_H
#define QN_UI_QNSPLITTERWND_H

#include <QSplitter>
#include <QSplitterHandle>

#include <array>

// The two-pane splitter of the views and panels: a flat 8-pixel bar in the button-face colour
// that can never be dragged so far that a pane falls below its minimum size. Panes are added
// with addWidget (first the left or upper one); owners set each pane's ideal and minimum size.
// On resize the first pane keeps its size and the second takes the rest.
class QNSplitterWnd : public QSplitter {
    Q_OBJECT

public:
    static constexpr int BarWidth = 8;

    explicit QNSplitterWnd(Qt::Orientation orientation = Qt::Horizontal, QWidget* parent = nullptr);

    // Ideal (starting) and minimum size of pane 0 or 1, in pixels along the orientation.
    void SetPaneInfo(int pane, int ideal, int minimum);
    int PaneIdeal(int pane) const;
    int PaneMinimum(int pane) const;

    // Lays the panes out anew: the first pane's ideal size is raised to its minimum, the first
    // pane gets it and the second the rest.
    void RecalcLayout();

    // Where a drag may put the bar (the first pane's size) for a wanted position: at least the
    // first pane's minimum, at most the extent less the bar and the second pane's minimum;
    // when both limits cross, the upper one wins.
    int ClampBarPosition(int wanted) const;

    // Moves the bar as a drag would (clamped).
    void DragBarTo(int wanted);

protected:
    QSplitterHandle* createHandle() override;
    void showEvent(QShowEvent* event) override;

private:
    class Handle;

    std::array<int, 2> m_ideal{{0, 0}};
    std::array<int, 2> m_minimum{{0, 0}};
    bool m_laidOut = false;
};

#endif
