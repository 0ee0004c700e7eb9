/*
 * Shows what moving the chosen pictures does to the repository's size and holds the user here
 * until the consequences are acknowledged. initializePage works out the three sizes on the first
 * showing and checks the box if an acknowledgement is already recorded. validatePage records the
 * acknowledgement through QNExportWizard, or shows an error and refuses to go on.
 */
#include "export/QNExportOverspillWarningPage.h"

#include "xml/XercesLabelFile.h"
#include "controls/ControlId.h"
#include "files/ImageFileHelpers.h"
#include "text/LabelFormatter.h"
#include "export/QNExportPageControls.h"
#include "export/QNExportWizard.h"
#include "system/QNPrompt.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QVBoxLayout>

QNExportOverspillWarningPage::QNExportOverspillWarningPage(QWidget* parent)
    : QNWizardPage(QNExportWizard::OverspillWarningPageId, "UIDialogExportTitle", parent)
{
    XercesLabelFile& labels = XercesLabelFile::Instance();
    using C = QNExportPageControls;
    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    // Makes one sunken, right-aligned value field with its control id; the text stays empty until
    // initializePage fills it in.
    auto size = [this](int id) {
        auto* label = new QLabel(this);
        label->setFrameStyle(QFrame::Panel | QFrame::Sunken);
        label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
        ControlId::Set(label, id);
        return label;
    };
    m_now = size(NowSizeId);
    m_moved = size(MovedSizeId);
    m_after = size(AfterSizeId);
    grid->addWidget(C::Text(this, NowCaptionId, labels.GetLabel("UIDialogExportArchiveSize")), 0, 0);
    grid->addWidget(m_now, 0, 1);
    grid->addWidget(C::Text(this, MovedCaptionId, labels.GetLabel("UIDialogExportTargetSize")), 1, 0);
    grid->addWidget(m_moved, 1, 1);
    grid->addWidget(C::Text(this, AfterCaptionId, labels.GetLabel("UIDialogExportArchiveSizeChange")), 2, 0);
    grid->addWidget(m_after, 2, 1);
    layout->addLayout(grid);
    layout->addWidget(C::Text(this, WarningId, labels.GetLabel("UIDialogExportOverspillWarning")));
    m_understood = C::Check(this, UnderstoodId, labels.GetLabel("UIDialogExportOverspillUnderstand"));
    layout->addWidget(m_understood);
    layout->addStretch(1);
    C::SetFonts(this);
}

QLabel* QNExportOverspillWarningPage::GetSizeLabel(int id) const
{
    return id == NowSizeId ? m_now : id == MovedSizeId ? m_moved : id == AfterSizeId ? m_after : nullptr;
}

void QNExportOverspillWarningPage::initializePage()
{
    auto* sheet = GetSheet<QNExportWizard>();
    // The flag is set only when a wizard is present, so a call without one leaves the sizes to be
    // worked out by a later call.
    if (!m_sizesShown && sheet) {
        // Once: the catalogue is asked for the sizes only when the page is first shown.
        m_sizesShown = true;
        const std::vector<Image*> images = sheet->GetImages();
        const double now = RepositorySize();
        const double moved = TotalFileSize(images);
        m_now->setText(FormatFileSize(now));
        m_moved->setText(FormatFileSize(moved));
        // The moved files go and one preview per picture stays. With 10,000,000 bytes now and two
        // pictures of 4,000,000 bytes together, the result is 10,000,000 - 4,000,000 + 2 * 65,000
        // = 6,130,000 bytes.
        m_after->setText(FormatFileSize(now - moved + PreviewBytes * static_cast<double>(images.size())));
    }
    // This only checks the box and does not clear it, so a check mark the user has already set
    // survives a return to the page.
    if (QNExportWizard::IsOverspillWarningAcknowledged())
        m_understood->setChecked(true);
}

bool QNExportOverspillWarningPage::validatePage()
{
    // The box decides, not the recorded acknowledgement: if the user unchecks it after an earlier
    // acknowledgement, Next is refused again.
    if (m_understood->isChecked()) {
        QNExportWizard::AcknowledgeOverspillWarning();
        return true;
    }
    XercesLabelFile& labels = XercesLabelFile::Instance();
    QNPrompt::Error(this, LabelText(labels.GetLabel("UIDialogExportOverspillNotUnderstood")),
                    LabelText(labels.GetLabel("UIDialogError")));
    // Returning false makes QWizard stay on this page.
    return false;
}

int QNExportOverspillWarningPage::nextId() const
{
    return QNExportWizard::NamingPageId;
}
