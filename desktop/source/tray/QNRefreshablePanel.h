#ifndef QN_UI_QNREFRESHABLEPANEL_H
#define QN_UI_QNREFRESHABLEPANEL_H

// A panel that shows something depending on the tray selection or the catalogue's contents.
// It is a second base of the panel's window class; the panel registers itself in its
// constructor and unregisters in its destructor:
//     class QNPreviewPanel : public QWidget, public QNRefreshablePanel {
//         QNPreviewPanel() { RegisterPanel(this); }
//         ~QNPreviewPanel() override { UnregisterPanel(this); }
//     };
// Whoever changes the selection, groups, images or elements calls RefreshAllPanels().
// All of this belongs to the user-interface thread.
class QNRefreshablePanel {
public:
    // True while the panel holds no unsaved edits.
    virtual bool IsUnchanged() = 0;
    // Asks the user about the unsaved edits and saves or reverts them.
    virtual void ConfirmSave() = 0;
    // Reloads what the panel shows from the tray selection and the catalogue.
    virtual void Refresh() = 0;
    // Asks about the unsaved edits with a Cancel as well: saves or reverts them and answers
    // true, or answers false on Cancel (Escape) and keeps them. Panels without Cancel ask as
    // ConfirmSave does.
    virtual bool ConfirmSaveOrKeep()
    {
        ConfirmSave();
        return true;
    }

protected:
    QNRefreshablePanel() = default;
    QNRefreshablePanel(const QNRefreshablePanel&) = default;
    QNRefreshablePanel& operator=(const QNRefreshablePanel&) = default;
    // Panels are destroyed through their window class.
    virtual ~QNRefreshablePanel() = default;
};

// Appends the panel to the process-wide registry (registration order; null is ignored; a
// panel registered twice is refreshed twice).
void RegisterPanel(QNRefreshablePanel* panel);
// Removes the first registration of the panel; null or an unknown panel changes nothing.
void UnregisterPanel(QNRefreshablePanel* panel);
// ConfirmSave on every registered panel with unsaved edits, in registration order.
void ConfirmPanelChanges();
// Whether any registered panel holds unsaved edits.
bool AnyPanelChanged();
// Before a change that would drop the panels' edits (another selection, closing the main
// window): ConfirmSaveOrKeep on every registered panel with unsaved edits, in order. False as
// soon as one is cancelled (that panel and the ones after it keep their edits): the caller
// then leaves things as they were.
bool SettlePanelChanges();
// When any panel holds unsaved edits, ConfirmPanelChanges() once; then Refresh on every
// registered panel in order. A panel that unregisters while this runs (its view went away)
// is not called after that.
void RefreshAllPanels();
// The number of registrations (tests and diagnostics).
int RegisteredPanelCount();

#endif
