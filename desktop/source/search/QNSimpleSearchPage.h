#ifndef QN_UI_QNSIMPLESEARCHPAGE_H
#define QN_UI_QNSIMPLESEARCHPAGE_H

#include "search/QNSearchPage.h"

class QComboBox;
class QLabel;

// Searches words: each word separated by blanks must be contained in a person's title, name
// or seen text, an event's, other's or location's seen text or a comment; any word may match.
// Control ids: words 10300, label 20345.
class QNSimpleSearchPage : public QNSearchPage {
    Q_OBJECT

public:
    explicit QNSimpleSearchPage(QWidget* parent = nullptr);

    Search BuildSearch() override;
    bool IsValid() override;
    void Clear() override;
    void ShowSearch(Search search) override;

    QComboBox* WordsCombo() const { return m_words; }

protected:
    void OnInitDialog() override;
    QWidget* InitialFocus() override;

private:
    QLabel* m_label = nullptr;
    QComboBox* m_words = nullptr;
};

#endif
