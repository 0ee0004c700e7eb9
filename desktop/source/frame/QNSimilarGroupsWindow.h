#ifndef QN_UI_QNSIMILARGROUPSWINDOW_H
#define QN_UI_QNSIMILARGROUPSWINDOW_H

#include <QWidget>

#include <vector>

class QLabel;
class QPushButton;

// Walks through the groups that "Find similar pictures" found: each group in turn fills the
// image tray, where the usual commands (delete, groups, export) work on its pictures. A small
// window of its own over the main window; closing it leaves the tray as it is.
class QNSimilarGroupsWindow : public QWidget {
    Q_OBJECT
public:
    QNSimilarGroupsWindow(QWidget* parent, std::vector<std::vector<long>> groups);

    int CurrentGroup() const { return m_current; }
    int GroupCount() const { return static_cast<int>(m_groups.size()); }
    // Fills the tray with the group (from 0) and says which it is.
    void ShowGroup(int index);
    // Places the window over the owner's window, inside it and within the screen.
    void PlaceOver(QWidget* owner);

private:
    std::vector<std::vector<long>> m_groups;
    int m_current = -1;
    QLabel* m_text = nullptr;
    QPushButton* m_previous = nullptr;
    QPushButton* m_next = nullptr;
};

#endif
