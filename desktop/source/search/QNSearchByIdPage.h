#ifndef QN_UI_QNSEARCHBYIDPAGE_H
#define QN_UI_QNSEARCHBYIDPAGE_H

#include "search/QNSearchPage.h"

#include <string>

class QLabel;
class QLineEdit;

// Searches a range of picture ids: from, to, or both (from <= to). An empty edit is no bound.
// Control ids: from 10301, to 10302, labels 20346, 20347, 20348.
class QNSearchByIdPage : public QNSearchPage {
    Q_OBJECT

public:
    explicit QNSearchByIdPage(QWidget* parent = nullptr);

    Search BuildSearch() override;
    bool IsValid() override;
    void Clear() override;
    void ShowSearch(Search search) override;

    // The text is empty or 1 to n digits without a leading zero.
    static bool MatchesIdPattern(const std::string& text, int n);

    QLineEdit* FromEdit() const { return m_from; }
    QLineEdit* ToEdit() const { return m_to; }

protected:
    void OnInitDialog() override;
    QWidget* InitialFocus() override;

private:
    // Reads both bounds (0 for an empty edit); false when either is no id or beyond the range
    // of an id term's value.
    bool ReadBounds(int* from, int* to) const;

    QLineEdit* m_from = nullptr;
    QLineEdit* m_to = nullptr;
};

#endif
