#ifndef QN_UI_QNIMPORTSOURCEPAGE_H
#define QN_UI_QNIMPORTSOURCEPAGE_H

#include "acquire/QNScanSettings.h"
#include "import/QNImportWizardPage.h"

class QCheckBox;
class QLabel;
class QRadioButton;

// The first page of the import wizard: picture files (Next leads to the files page) or a
// scanner (Finish acquires and imports the pages). Control ids as the dialog template 630:
// 12100 heading, 12005 files, 20561 its explanation, 20021 scanner, 20560 its explanation,
// 20537 enter names for the scanned pictures, 20595 note.
class QNImportSourcePage : public QNImportWizardPage {
    Q_OBJECT

public:
    static constexpr int HeadingId = 12100;
    static constexpr int FilesRadioId = 12005;
    static constexpr int FilesInfoId = 20561;
    static constexpr int TwainRadioId = 20021;
    static constexpr int TwainInfoId = 20560;
    static constexpr int EnterNamesId = 20537;
    static constexpr int NoteId = 20595;

    explicit QNImportSourcePage(QWidget* parent = nullptr);

    // Shows the sheet's source and applies it.
    void initializePage() override;
    // The files page for picture files; none for the scanner (which finishes here).
    int nextId() const override;
    // Next: always. Finish (scanner): acquires and imports; false keeps the wizard open (no
    // scanner, the choice cancelled, the acquisition failed).
    bool validatePage() override;

    // The scanner settings chosen last during this run of the program.
    static QNScanSettings& LastScanSettings();

private:
    // Source, buttons and the enter-names box after the radio buttons.
    void ApplySourceChoice();
    bool AcquireAndImport();

    QLabel* m_heading = nullptr;
    QRadioButton* m_files = nullptr;
    QRadioButton* m_twain = nullptr;
    QCheckBox* m_enterNames = nullptr;
};

#endif
