/*
 * Collects the last choices of an export: file format, quality or compression, descriptions and
 * packaging. Each choice is written to the wizard as soon as it is made, so validatePage has
 * nothing left to read and only calls FinishExport. The format list carries pointers to
 * EnumerationOption objects as item data, and FormatChanged turns the selected one into the
 * wizard's format and the state of the Configure button. Configure then works from the option held
 * by the wizard.
 */
#include "export/QNExportPackagingPage.h"

#include "imaging/FileFormatCodes.h"

#include "model/definitions/EnumerationOption.h"
#include "xml/XercesDataElementManager.h"
#include "xml/XercesLabelFile.h"
#include "controls/ControlId.h"
#include "files/ImageFileHelpers.h"
#include "text/LabelFormatter.h"
#include "settings/QNCompressionQualityDialog.h"
#include "export/QNExportPageControls.h"
#include "export/QNExportWizard.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

QNExportPackagingPage::QNExportPackagingPage(QWidget* parent)
    : QNWizardPage(QNExportWizard::PackagingPageId, "UIDialogExportTitle", parent),
      m_group([this](int value) {
          if (auto* sheet = GetSheet<QNExportWizard>())
              sheet->SetPackaging(value);
      }),
      m_descriptions([this](int value) {
          // The group stores integers, so 0 and 1 stand for without and with descriptions;
          // initializePage makes the reverse conversion.
          if (auto* sheet = GetSheet<QNExportWizard>())
              sheet->SetWithDescriptions(value != 0);
      })
{
    XercesLabelFile& labels = XercesLabelFile::Instance();
    using C = QNExportPageControls;
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(C::Text(this, HeadingId, labels.GetLabel("UIDialogExportMetadataLabel")));
    layout->addWidget(C::Text(this, NoteId, labels.GetLabel("UIDialogExportMetadataNote")));

    auto* formatRow = new QHBoxLayout;
    QLabel* caption = C::Text(this, FormatCaptionId, labels.GetLabel("UIDialogExportMetadataImageFormat"));
    caption->setWordWrap(false);
    m_formats = new QComboBox(this);
    ControlId::Set(m_formats, FormatListId);
    // With a null result the list stays empty; FormatChanged then finds no option and disables the
    // Configure button.
    if (const auto* options = XercesDataElementManager::Instance().OptionsOfFieldKey("MetadataTechnicalFormat"))
        for (EnumerationOption* option : *options) {
            // Only formats that can be written (not the ones read over outside libraries).
            if (option->GetDBCode() > 0 && FileFormatCodes::FromFormatValue(option->GetXMLValue()) < 0)
                continue;
            // An option whose code is zero or less skips the test above and gets the "no change"
            // label in place of its own. The item data is the option's address, so the options
            // have to outlive this page.
            m_formats->addItem(option->GetDBCode() > 0
                                   ? LabelText(option->GetLabelText())
                                   : LabelText(labels.GetLabel("UIDialogExportMetadataFormatNoChange")),
                               ItemPointerData(option));
        }
    m_configure = new QPushButton(LabelText(labels.GetLabel("UIDialogExportMetadataConfigure")), this);
    ControlId::Set(m_configure, ConfigureId);
    formatRow->addWidget(caption);
    formatRow->addWidget(m_formats, 1);
    formatRow->addWidget(m_configure);
    layout->addLayout(formatRow);

    // Pictures only unless the user asks for the descriptions.
    auto* descriptionRow = new QHBoxLayout;
    m_without = C::Radio(this, WithoutDescriptionsId, labels.GetLabel("UIDialogExportMetadataWithoutDescriptions"));
    m_with = C::Radio(this, WithDescriptionsId, labels.GetLabel("UIDialogExportMetadataWithDescriptions"));
    // The description and packaging buttons share one parent widget. Add turns off Qt's own
    // exclusivity, so a click in one group leaves the choice in the other alone.
    m_descriptions.Add(m_without, 0);
    m_descriptions.Add(m_with, 1);
    // Initial state only: initializePage replaces it with the wizard's setting.
    m_without->setChecked(true);
    auto* details = new QPushButton(LabelText(labels.GetLabel("UIDialogExportMetadataDetails")), this);
    ControlId::Set(details, DetailsId);
    details->setEnabled(false);
    descriptionRow->addWidget(m_without);
    descriptionRow->addWidget(m_with);
    descriptionRow->addWidget(details);
    descriptionRow->addStretch(1);
    layout->addLayout(descriptionRow);

    layout->addWidget(C::Text(this, PackagingCaptionId, labels.GetLabel("UIDialogExportMetadataPackaging")));
    m_buttons[0] = C::Radio(this, SeparateId, labels.GetLabel("UIDialogExportMetadataPackagingSeparate"));
    m_buttons[1] = C::Radio(this, OneArchiveId, labels.GetLabel("UIDialogExportMetadataPackagingOne"));
    m_buttons[2] = C::Radio(this, ArchivePerPictureId, labels.GetLabel("UIDialogExportMetadataPackagingMultiple"));
    for (int i = 0; i < 3; ++i) {
        layout->addWidget(m_buttons[i]);
        // The index is the packaging value passed to SetPackaging: 0 for separate files, 1 for one
        // archive, 2 for an archive per picture.
        m_group.Add(m_buttons[i], i);
    }
    layout->addStretch(1);

    // The activated signal comes only from a choice by the user, not from a selection made in
    // code, so initializePage has to call FormatChanged itself.
    connect(m_formats, &QComboBox::activated, this, [this] { FormatChanged(); });
    connect(m_configure, &QPushButton::clicked, this, [this] { Configure(); });
    C::SetFonts(this);
}

QRadioButton* QNExportPackagingPage::GetButton(int id) const
{
    switch (id) {
    case SeparateId:
        return m_buttons[0];
    case OneArchiveId:
        return m_buttons[1];
    case ArchivePerPictureId:
        return m_buttons[2];
    case WithoutDescriptionsId:
        return m_without;
    case WithDescriptionsId:
        return m_with;
    default:
        return nullptr;
    }
}

void QNExportPackagingPage::FormatChanged()
{
    // Reverses the cast made when the item was added. With no current item the data is an invalid
    // QVariant, which converts to 0 and so gives a null option.
    auto* option = reinterpret_cast<EnumerationOption*>(m_formats->currentData().value<quintptr>());
    if (auto* sheet = GetSheet<QNExportWizard>())
        if (option)
            sheet->SetFormatOption(option);
    // One of the two abilities is enough; Configure passes both flags on to the dialog.
    m_configure->setEnabled(option && (option->GetCanCompress() || option->GetCanSetQuality()));
}

void QNExportPackagingPage::initializePage()
{
    auto* sheet = GetSheet<QNExportWizard>();
    if (!sheet)
        return;
    m_group.Show(sheet->GetPackaging());
    m_descriptions.Show(sheet->GetWithDescriptions() ? 1 : 0);
    // The wizard's format is selected first, because FormatChanged writes whichever option is then
    // current back to the wizard and sets the Configure button to match.
    SelectComboItemByData(m_formats, ItemPointerData(sheet->GetFormatOption()), true);
    FormatChanged();
}

void QNExportPackagingPage::Configure()
{
    auto* sheet = GetSheet<QNExportWizard>();
    // Taken from the wizard, where FormatChanged has put the list's choice. Without a wizard or a
    // format there is nothing to configure, and no dialog opens.
    const EnumerationOption* option = sheet ? sheet->GetFormatOption() : nullptr;
    if (!option)
        return;
    QNCompressionQualityDialog dialog(sheet->GetQuality(), sheet->GetCompression(), option->GetCanCompress(),
                                      option->GetCanSetQuality(), this);
    // On Cancel neither value is written, so the earlier quality and compression stay.
    if (dialog.exec() == QDialog::Accepted) {
        sheet->SetQuality(dialog.Quality());
        sheet->SetCompression(dialog.Compression());
    }
}

bool QNExportPackagingPage::validatePage()
{
    auto* sheet = GetSheet<QNExportWizard>();
    // Without a wizard the result is false, and FinishExport is not called.
    return sheet && sheet->FinishExport();
}
