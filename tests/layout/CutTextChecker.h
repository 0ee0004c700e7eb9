#ifndef QN_TESTS_LAYOUT_CUTTEXTCHECKER_H
#define QN_TESTS_LAYOUT_CUTTEXTCHECKER_H

// Finds the texts of a window that do not fit the room they are shown in: labels, push
// buttons, check boxes, radio buttons, tool buttons, group box titles, combo box items (any
// item may be the one the closed box shows) and the entries of short fields (a few digits).
// A text's need is its advance in the widget's font (accelerator ampersands removed) and the
// font's height; the room is the part of the widget's contents rectangle that its parents
// leave visible (a scrolled viewport is not counted as cutting). A word-wrapped label counts
// by the height of its wrapped text.

#include <QString>

#include <vector>

class QWidget;

namespace QNLayoutTest {

struct CutText {
    QString widget;  // class and object name
    QString text;
    int neededWidth = 0;
    int roomWidth = 0;
    int neededHeight = 0;
    int roomHeight = 0;
    const QWidget* source = nullptr;
};

// Every visible text below window (the window included) that does not fit.
std::vector<CutText> FindCutTexts(const QWidget* window);

// One line per cut text, for failure messages.
QString Describe(const std::vector<CutText>& cuts);

} // namespace QNLayoutTest

#endif
