#ifndef QN_UI_QNCATALOGUEVIEW_H
#define QN_UI_QNCATALOGUEVIEW_H

#include "frame/QNModeView.h"

#include <QPointer>

class QAbstractButton;
class QNTemplateWindow;

// Mode 3, catalogue: the metadata panel (editable) on the left, the tray with the pictures
// taken into cataloguing on the right (toolbar 401). Done asks, saves what the panels hold
// and goes back to the mode before. Edit > Save and Revert save or revert every block.
class QNCatalogueView : public QNModeView {
    Q_OBJECT

public:
    explicit QNCatalogueView(QNFrameInterface* frame, QWidget* parent = nullptr);

    int Mode() const override { return 3; }
    bool Create() override;

    // Refreshes the page of the template window (after the data-field settings changed).
    void RefreshTemplateWindow();
    // The template window (owned, hidden until the Template command shows it).
    QNTemplateWindow* GetTemplateWindow() const;

    static const PaneColumns& Columns();

protected:
    // Left: the metadata panel; right: the image tray panel.
    QWidget* CreatePane(int column) override;

private:
    // Add element: a new element for every selected picture, then the panels follow.
    void OnAddElement();
    // The explorer's save-all or revert-all button while it can be pressed, else null.
    static QAbstractButton* HeaderButton(bool save);
    static void PressHeaderButton(bool save);
    void OnDone();
    void CreateTemplateWindow();
    // The Template command: hides a shown template window, else refreshes and shows it.
    void OnTemplate();

    QPointer<QNTemplateWindow> m_templateWindow;
};

#endif
