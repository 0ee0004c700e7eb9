#ifndef QN_UI_QNMAINMENUPANEL_H
#define QN_UI_QNMAINMENUPANEL_H

#include <QPixmap>
#include <QWidget>

#include <atomic>
#include <memory>
#include <thread>

class QGridLayout;
class QGroupBox;
class QLabel;
class QVBoxLayout;
class QNFrameInterface;
class QToolButton;

// The start page of the main menu: four picture buttons that lead to the main tasks (add
// images, check, browse, search), each with a two-line caption beside it, and three counts of
// the collection below them. The main menu view makes it as its child; the counts are read
// once, when the panel is made (the view and its panel are made anew on every mode switch), on
// a worker thread: until they arrive each count shows what it showed last (nothing before the
// first count), so that a large catalogue never holds up the window.
//     m_panel = new QNMainMenuPanel(frame, this);
//     m_panel->show();
class QNMainMenuPanel : public QWidget {
    Q_OBJECT

public:
    // Control ids.
    static constexpr int AddImagesButtonId = 20544;
    static constexpr int SearchButtonId = 20545;
    static constexpr int CheckButtonId = 20542;
    static constexpr int BrowseButtonId = 20546;
    static constexpr int AddImagesTextId = 20540;
    static constexpr int SearchTextId = 20541;
    static constexpr int CheckTextId = 20548;
    static constexpr int BrowseTextId = 20550;
    static constexpr int CollectionCountId = 20566;
    static constexpr int CheckCountId = 20567;
    static constexpr int CompleteCountId = 20568;
    // The pictures of the four buttons.
    static constexpr int AddImagesBitmap = 738;
    static constexpr int CheckBitmap = 734;
    static constexpr int BrowseBitmap = 735;
    static constexpr int SearchBitmap = 736;

    // frame: the main window the buttons act on (may be null: the buttons then do nothing).
    explicit QNMainMenuPanel(QNFrameInterface* frame, QWidget* parent = nullptr);
    // Stops the counting worker (its search stops at its next check) and joins it.
    ~QNMainMenuPanel() override;

    // The pictures: every picture in the catalogue; those waiting to be checked (status 0);
    // those whose cataloguing is complete (the search that finds them replaces the ids of the
    // process-wide result list; the last search is not touched). Each throws what the
    // catalogue throws. With a stop flag (the counting worker) a count reads on a connection of
    // its own, so the window never waits for it.
    static int CollectionCount(const std::atomic<bool>* stop = nullptr);
    static int CheckCount(const std::atomic<bool>* stop = nullptr);
    static int CompleteCount();

    // The picture drawn for a button (one of the four bitmap numbers), size pixels square.
    static QPixmap ButtonPicture(int bitmap, int size);

    // Dialog units of the panel's font in pixels.
    QPoint DialogUnits(int x, int y) const;
    // The counting worker has answered (or there was nothing to count).
    bool CountsArrived() const { return m_countsArrived; }

signals:
    // The three counts are shown as the worker found them.
    void CountsShown();

private:
    void OnInitDialog();
    QToolButton* MakeButton(int id, int y, int bitmap);
    QLabel* MakeCaption(int id, int y, const char* titleKey, const char* textKey);
    QLabel* MakeCount(int id, const char* labelKey, int last);
    // Counts on a worker; the labels change when it answers.
    void StartCounts();
    struct Counts;
    void ShowCounts(const Counts& counts);
    void OnAddImages();
    void OnSearch();
    void OnCheck();
    void OnBrowse();

    QNFrameInterface* m_frame;
    QGroupBox* m_tasks = nullptr;
    QGridLayout* m_taskGrid = nullptr;
    QGroupBox* m_counts = nullptr;
    QVBoxLayout* m_countColumn = nullptr;
    QToolButton* m_addImagesButton = nullptr;
    QToolButton* m_searchButton = nullptr;
    QToolButton* m_checkButton = nullptr;
    QToolButton* m_browseButton = nullptr;
    QLabel* m_addImagesText = nullptr;
    QLabel* m_searchText = nullptr;
    QLabel* m_checkText = nullptr;
    QLabel* m_browseText = nullptr;
    QLabel* m_collectionCount = nullptr;
    QLabel* m_checkCount = nullptr;
    QLabel* m_completeCount = nullptr;
    struct CountRun;
    std::shared_ptr<CountRun> m_run;
    std::thread m_counter;
    bool m_countsArrived = false;
    int m_baseX = 6;
    int m_baseY = 13;
};

#endif
