#ifndef QN_UI_QNPROPERTYPAGE_H
#define QN_UI_QNPROPERTYPAGE_H

#include <QString>
#include <QWidget>

class QNPropertySheet;

// One page of a QNPropertySheet (see QNPropertySheet.h for how sheet and pages work together).
// The page object exists as long as its sheet; its controls are built lazily by OnInitDialog,
// the first time the page is shown. Until then the page is an empty widget and the sheet never
// calls OnOK on it, so a page the user never opened writes nothing.
class QNPropertyPage : public QWidget {
    Q_OBJECT

public:
    // title: the tab text.
    explicit QNPropertyPage(const QString& title, QWidget* parent = nullptr);
    ~QNPropertyPage() override;

    const QString& Title() const { return m_title; }
    // True once OnInitDialog has run (the page "window" exists).
    bool IsCreated() const { return m_created; }
    // The sheet the page was added to, or null.
    QNPropertySheet* Sheet() const { return m_sheet; }
    // True after SetModified(true) until the sheet applied or the page cleared it.
    bool IsModified() const { return m_modified; }

    // Marks the page changed (or unchanged) and tells the sheet, which enables its Apply button
    // while any page is modified.
    void SetModified(bool changed = true);

    // Builds the page when it has not been built yet (OnInitDialog once). The sheet calls it
    // when the page is first shown; callers may create a page ahead of that.
    void Create();

    // The page becomes the sheet's current page (after Create). Default: nothing.
    virtual void OnSetActive();
    // The control that takes the focus when the page becomes current (typing goes there at
    // once); null leaves the focus where it is. Default: null.
    virtual QWidget* InitialFocus();
    // The page is about to be left, or OK or Apply was pressed while it is current. Return
    // false to keep the page (and stop OK or Apply). Default: true.
    virtual bool OnKillActive();
    // OK or Apply: write the page's values into the stores. Called only on created pages, in
    // tab order. Default: nothing.
    virtual void OnOK();
    // Cancel: called on created pages, in tab order. Default: nothing.
    virtual void OnCancel();
    // The sheet has finished its run (after OnOK or OnCancel): called once on created pages,
    // in tab order. Default: nothing.
    virtual void OnDestroy();

protected:
    // Builds the controls and loads the current values. Default: nothing.
    virtual void OnInitDialog();

private:
    friend class QNPropertySheet;

    QString m_title;
    QNPropertySheet* m_sheet = nullptr;
    bool m_created = false;
    bool m_modified = false;
    bool m_destroyed = false;
};

#endif
