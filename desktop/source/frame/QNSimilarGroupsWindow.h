#ifndef QN_UI_QNSIMILARGROUPSWINDOW_H
#define QN_UI_QNSIMILARGROUPSWINDOW_H

#include <QPointer>
#include <QRect>
#include <QWidget>

#include <vector>

class QLabel;
class QNImageTray;
class QPushButton;

// Walks through the groups that "Find similar pictures" found: each group in turn fills the
// image tray, where the usual commands (delete, groups, export) work on its pictures. A small
// window of its own over the main window, placed where it covers none of the tray's cells that
// a group fills. Closing it gives the tray back what its mode shows now (Check mode loads its
// new pictures again; another mode gets back the pictures it held, less any deleted since).
class QNSimilarGroupsWindow : public QWidget {
    Q_OBJECT
public:
    QNSimilarGroupsWindow(QWidget* parent, std::vector<std::vector<long>> groups);

    int CurrentGroup() const { return m_current; }
    int GroupCount() const { return static_cast<int>(m_groups.size()); }
    // Fills the tray with the group (from 0) and says which it is.
    void ShowGroup(int index);
    // Places the window over the owner's window, inside it and within the screen, where it
    // hides none of the tray's cells that the largest group fills.
    void PlaceOver(QWidget* owner);
    // Where the tray's cells of the largest group lie, in screen coordinates (empty without
    // a tray).
    QRect GroupCells() const;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The tray back as its mode shows it now, when it still shows the groups.
    void RestoreTray();

    QPointer<QNImageTray> m_tray;
    int m_trayMode = -1;
    std::vector<long> m_trayIds;
    bool m_restored = false;
    std::vector<std::vector<long>> m_groups;
    int m_current = -1;
    QLabel* m_text = nullptr;
    QPushButton* m_previous = nullptr;
    QPushButton* m_next = nullptr;
};

#endif
