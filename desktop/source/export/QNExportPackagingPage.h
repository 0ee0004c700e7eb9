#ifndef QN_UI_QNEXPORTPACKAGINGPAGE_H
#define QN_UI_QNEXPORTPACKAGINGPAGE_H

#include "export/QNExportRadioGroup.h"
#include "controls/QNWizardPage.h"

class QComboBox;
class QPushButton;
class QRadioButton;

// Export page 626, the last of the custom export: the file format (or each picture's own),
// its quality or compression (Configure, enabled for formats that have either), the
// description choice (pictures only, or with the catalogue's descriptions) and the
// packaging: separate files, one zip archive for the run, or one per picture. Finish
// chooses the folder and exports.
class QNExportPackagingPage : public QNWizardPage {
    Q_OBJECT

public:
    static constexpr int HeadingId = 20045;
    static constexpr int NoteId = 20596;
    static constexpr int FormatCaptionId = 20046;
    static constexpr int FormatListId = 20038;
    static constexpr int ConfigureId = 20040;
    static constexpr int WithoutDescriptionsId = 20621;
    static constexpr int WithDescriptionsId = 20622;
    static constexpr int DetailsId = 20043;
    static constexpr int PackagingCaptionId = 20048;
    static constexpr int SeparateId = 12004;
    static constexpr int OneArchiveId = 12009;
    static constexpr int ArchivePerPictureId = 12022;

    explicit QNExportPackagingPage(QWidget* parent = nullptr);

    void initializePage() override;
    bool validatePage() override;
    int nextId() const override { return -1; }

    // The quality and compression dialog for the chosen format; OK stores both.
    void Configure();

    QComboBox* GetFormatList() const { return m_formats; }
    QPushButton* GetConfigureButton() const { return m_configure; }
    QRadioButton* GetButton(int id) const;

private:
    void FormatChanged();

    QNExportRadioGroup m_group;
    QNExportRadioGroup m_descriptions;
    QComboBox* m_formats = nullptr;
    QPushButton* m_configure = nullptr;
    QRadioButton* m_without = nullptr;
    QRadioButton* m_with = nullptr;
    QRadioButton* m_buttons[3] = {nullptr, nullptr, nullptr};
};

#endif
