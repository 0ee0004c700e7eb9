#ifndef QN_UI_QNSAVEDSEARCHPAGE_H
#define QN_UI_QNSAVEDSEARCHPAGE_H

#include "search/QNSearchPage.h"

class QListWidget;

// Runs a saved search picked by name. Control ids: list 10303, label 20349.
class QNSavedSearchPage : public QNSearchPage {
    Q_OBJECT

public:
    explicit QNSavedSearchPage(QWidget* parent = nullptr);

    // The stored search of the selected name (its own type, flag and terms); an empty simple
    // search when the name is no longer stored.
    Search BuildSearch() override;
    bool IsValid() override;
    // Nothing to empty.
    void Clear() override;

    QListWidget* NameList() const { return m_names; }

protected:
    void OnInitDialog() override;
    QWidget* InitialFocus() override;

private:
    QListWidget* m_names = nullptr;
};

#endif
