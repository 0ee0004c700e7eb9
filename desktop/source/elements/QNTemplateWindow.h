#ifndef QN_UI_QNTEMPLATEWINDOW_H
#define QN_UI_QNTEMPLATEWINDOW_H

#include <QWidget>

class QNTemplateCollectionPage;
class QTabWidget;

// The floating element-collection template window of Catalogue mode: a tool window with one
// tab, the collection page. Closing it (close box or Escape) only hides it, so the working set
// survives; the main window gets the focus back. Every move or resize stores the window's
// rectangle as "TemplateWindowPosition".
//
// Control ids (ControlId): tab control 12320.
class QNTemplateWindow : public QWidget {
    Q_OBJECT

public:
    static constexpr int TabControlId = 12320;
    static constexpr const char* PositionKey = "TemplateWindowPosition";

    // A hidden tool window over parent (the catalogue view), captioned "UITemplateCaption".
    explicit QNTemplateWindow(QWidget* parent = nullptr);
    ~QNTemplateWindow() override;

    // The page's list shown again (nothing before the page exists).
    void RefreshPage();
    QNTemplateCollectionPage* GetPage() const { return m_page; }
    QTabWidget* TabControl() const { return m_tabs; }

protected:
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void StorePosition();

    QTabWidget* m_tabs = nullptr;
    QNTemplateCollectionPage* m_page = nullptr;
};

#endif
