#ifndef QN_UI_QNEXPORTOVERSPILLWARNINGPAGE_H
#define QN_UI_QNEXPORTOVERSPILLWARNINGPAGE_H

#include "controls/QNWizardPage.h"

class QCheckBox;
class QLabel;

// Export page 624 (overspill): the repository's size now, the size of the pictures to move
// and the size after the move (each moved picture leaves a preview of about 65,000 bytes),
// the warning, and the box by which the user acknowledges it. Next needs the box checked; the
// acknowledgement is kept in the configuration, so the box is shown checked from then on.
class QNExportOverspillWarningPage : public QNWizardPage {
    Q_OBJECT

public:
    static constexpr int NowCaptionId = 20027;
    static constexpr int NowSizeId = 20031;
    static constexpr int MovedCaptionId = 20028;
    static constexpr int MovedSizeId = 20032;
    static constexpr int AfterCaptionId = 20029;
    static constexpr int AfterSizeId = 20033;
    static constexpr int WarningId = 20030;
    static constexpr int UnderstoodId = 20025;
    // What a moved picture leaves in the repository (its preview), in bytes.
    static constexpr double PreviewBytes = 65000;

    explicit QNExportOverspillWarningPage(QWidget* parent = nullptr);

    void initializePage() override;
    bool validatePage() override;
    int nextId() const override;

    QCheckBox* GetUnderstoodBox() const { return m_understood; }
    QLabel* GetSizeLabel(int id) const;

private:
    QLabel* m_now = nullptr;
    QLabel* m_moved = nullptr;
    QLabel* m_after = nullptr;
    QCheckBox* m_understood = nullptr;
    bool m_sizesShown = false;
};

#endif
