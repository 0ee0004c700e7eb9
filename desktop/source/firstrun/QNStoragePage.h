#ifndef QN_UI_QNSTORAGEPAGE_H
#define QN_UI_QNSTORAGEPAGE_H

#include "controls/QNWizardPage.h"

#include <string>

class QLabel;
class QLineEdit;
class QPushButton;

// First page of the first-run wizard: the folder that will hold the picture collection. It
// proposes "Quorvane Collection" in the system's pictures folder (the working folder when
// there is none); Next accepts an existing folder or creates a new one (one level), and
// stays with a message when the path is a file or the folder cannot be made.
class QNStoragePage : public QNWizardPage {
    Q_OBJECT

public:
    static constexpr int HeadingId = 20623;
    static constexpr int FolderLabelId = 20626;
    static constexpr int FolderEditId = 20625;
    static constexpr int BrowseId = 20627;
    static constexpr int InfoId = 20624;
    static constexpr const char* CollectionFolderName = "Quorvane Collection";

    explicit QNStoragePage(QWidget* parent = nullptr);

    // The folder as typed, as UTF-8.
    std::string GetFolder() const;
    QLineEdit* GetFolderEdit() const { return m_folder; }

    // The folder proposed at the first start.
    static QString ProposedFolder();

    void initializePage() override;
    bool validatePage() override;
    int nextId() const override;

private:
    void Browse();

    QLineEdit* m_folder = nullptr;
    QPushButton* m_browse = nullptr;
    bool m_proposed = false;
};

#endif
