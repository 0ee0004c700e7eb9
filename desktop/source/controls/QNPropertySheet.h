#ifndef QN_UI_QNPROPERTYSHEET_H
#define QN_UI_QNPROPERTYSHEET_H

#include <QDialog>
#include <QString>

#include <functional>
#include <vector>

class QHBoxLayout;
class QNPropertyPage;
class QPushButton;
class QTabWidget;

// A multi-page dialog: a row of tabs, one QNPropertyPage per tab, and the buttons OK, Cancel,
// Apply and Help below. The settings sheet and the search sheet derive from it.
//
// Pages are created lazily. AddPage only adds the tab; a page builds its controls
// (QNPropertyPage::OnInitDialog) the first time it is shown: the first page while the sheet is
// being shown, any other when the user opens its tab. So:
//   - OK and Apply first ask the current page (OnKillActive; false keeps the sheet as it is),
//     then call OnOK on every page that was created, in tab order. A page never shown writes
//     nothing and keeps every stored value.
//   - Apply writes and leaves the sheet open; OK writes and closes with Accepted; Cancel (also
//     Esc and the close box) calls OnCancel on the created pages and closes with Rejected.
//     Cancel does not undo what an earlier Apply wrote.
//   - Apply starts disabled. A page calls SetModified() on edits that should enable it; the
//     button is enabled while any page is modified. Apply and OK clear every page's mark.
//   - Leaving a tab asks that page's OnKillActive; false keeps the old tab current.
//   - When the run ends (OK or Cancel) every created page gets OnDestroy once.
//   - The sheet opens at the size of its largest page and keeps it from tab to tab (a page
//     scrolls inside its tab where the screen has less room than that): a sheet
//     that can make a second page of each kind (MakeMeasuringPage) has the pages not shown
//     yet built once more, only to be measured; those copies are never shown, never asked
//     for OnOK and gone before the sheet shows.
//
// Use:
//     class QNMySheet : public QNPropertySheet {
//     public:
//         explicit QNMySheet(QWidget* parent) : QNPropertySheet(caption, parent)
//         {
//             AddPage(new QNMyFirstPage);     // the sheet owns its pages
//             AddPage(new QNMySecondPage);
//         }
//     protected:
//         void OnInitDialog() override;       // optional: runs once, after the first page
//     };                                      // was created and before the sheet shows
//     QNMySheet sheet(parent);
//     sheet.exec();
//
// A sheet with its own buttons in place of the standard ones hides those
// (SetButtonVisible(Apply, false) ...) and adds its own to the row with AddButton. A sheet
// object runs once: build a new one for the next run.
//
// Control ids (ControlId): tab control 12320, OK 1, Cancel 2, Apply 12321, Help 9.
class QNPropertySheet : public QDialog {
    Q_OBJECT

public:
    enum StandardButton { Ok, Cancel, Apply, Help };

    static constexpr int TabControlId = 12320;
    static constexpr int OkId = 1;
    static constexpr int CancelId = 2;
    static constexpr int ApplyId = 12321;
    static constexpr int HelpId = 9;

    QNPropertySheet(const QString& caption, QWidget* parent = nullptr);
    ~QNPropertySheet() override;

    // Appends a page as the next tab; the sheet takes ownership. Null is ignored.
    void AddPage(QNPropertyPage* page);
    // The same, for a sheet that opens at the size of its largest page: makeMeasuringPage makes
    // a second page of the kind, only to be measured (see above).
    void AddPage(QNPropertyPage* page, std::function<QNPropertyPage*()> makeMeasuringPage);
    // Makes a page of that kind, appends it with its measuring twin, and returns it.
    template <class Page>
    Page* AddMeasuredPage()
    {
        Page* page = new Page;
        AddPage(page, []() -> QNPropertyPage* { return new Page; });
        return page;
    }
    int PageCount() const { return static_cast<int>(m_pages.size()); }
    // The page at a tab index, or null.
    QNPropertyPage* GetPage(int index) const;
    int GetPageIndex(const QNPropertyPage* page) const;

    // The current tab (0 before any page was added it is -1).
    int GetActiveIndex() const;
    QNPropertyPage* GetActivePage() const;
    // Makes a tab current (as a click on the tab would; the old page may refuse to be left).
    // Before the sheet is shown it only chooses the tab it opens on. False when refused or
    // out of range.
    bool SetActivePage(int index);
    bool SetActivePage(QNPropertyPage* page);

    // Presses a standard button (a disabled or hidden button does nothing).
    void PressButton(StandardButton button);
    QPushButton* Button(StandardButton button) const;
    // Help starts hidden (no page offers help); the others start shown.
    void SetButtonVisible(StandardButton button, bool visible);
    // Appends a button of the sheet's own to the button row (the sheet takes ownership).
    void AddButton(QPushButton* button);
    QTabWidget* TabControl() const { return m_tabs; }

    // True once the sheet was set up for showing (first page created, OnInitDialog run).
    bool IsInitialised() const { return m_initialised; }

    // Goes through OK and Cancel, so that pages write or are told first.
    void accept() override;
    void reject() override;
    void done(int result) override;
    void setVisible(bool visible) override;

    // Called by pages when their modified mark changes.
    void PageModifiedChanged();
    // Puts the Tab order back after controls were made: the tabs, then the pages' controls
    // (in their own order), then the buttons of the row. Pages that make controls after
    // being built call it again.
    void OrderTabs();

protected:
    // Runs once when the sheet is first shown, after the first page was created. Default:
    // nothing.
    virtual void OnInitDialog();
    // OK or Apply: OnKillActive of the current page, then OnOK of every created page. False
    // when the current page refused.
    virtual bool ApplyPages();
    // A new page of the same kind as the page at index, for measuring only (see above); the
    // sheet owns it. Default: the page's twin maker given to AddPage, otherwise null (the page is
    // measured once it is shown).
    virtual QNPropertyPage* MakeMeasuringPage(int index);

private:
    void Initialise();
    // Gives every page the size of the largest one (built or measured).
    void FitToLargestPage();
    // Keeps the sheet within the available area of its screen: where the largest page does
    // not fit, every page scrolls inside its tab and the buttons stay in view.
    void FitToScreen(const QSize& largest);
    void OnTabChanged(int index);
    // The current page's initial focus, when it has one and the sheet shows.
    void FocusActivePage();
    void UpdateApplyButton();
    void FinishPages();

    QTabWidget* m_tabs = nullptr;
    QHBoxLayout* m_buttonRow = nullptr;
    QPushButton* m_ok = nullptr;
    QPushButton* m_cancel = nullptr;
    QPushButton* m_apply = nullptr;
    QPushButton* m_help = nullptr;
    std::vector<QNPropertyPage*> m_pages;
    std::vector<std::function<QNPropertyPage*()>> m_measuringPages; // by tab, may be empty
    int m_current = -1;
    bool m_initialised = false;
    bool m_finished = false;
    bool m_switching = false;
    bool m_closing = false;
};

#endif
