#ifndef QN_UI_QNFINDSIMILARDIALOG_H
#define QN_UI_QNFINDSIMILARDIALOG_H

#include "system/QNScopedHandler.h"

#include <QDialog>

#include <functional>

class QComboBox;
class QRadioButton;

// The question of "Find similar pictures": for the selected pictures or the whole catalogue,
// and how alike they must be (exact copies, close, loose).
class QNFindSimilarDialog : public QDialog {
    Q_OBJECT
public:
    struct Choice {
        bool selectionOnly = false;
        int closeness = 1; // SimilarPictureGroups::Closeness
    };

    QNFindSimilarDialog(QWidget* parent, bool hasSelection);
    Choice GetChoice() const;

    // Asks the user (or the installed handler, for tests): false on Cancel.
    static bool Ask(QWidget* parent, bool hasSelection, Choice& choice);
    using Handler = std::function<bool(bool hasSelection, Choice& choice)>;
    static Handler SetHandler(Handler handler);
    using ScopedHandler = QNScopedHandler<QNFindSimilarDialog>;

private:
    QRadioButton* m_selection = nullptr;
    QRadioButton* m_all = nullptr;
    QComboBox* m_closeness = nullptr;
};

#endif
