/*
 * Checks that a wizard page takes its title from a label key at construction, shows the key itself
 * when the label is missing, and reports its number and sheet.
 */
#include "firstrun/FirstRunFixture.h"
#include "controls/ControlId.h"
#include "controls/QNWizardPage.h"

#include <QWizard>

namespace {

using QNFirstRunTest::ProfileFixture;

class WizardPageTest : public ProfileFixture {};

TEST_F(WizardPageTest, TitleComesFromTheLabelAndStaysWithThePage)
{
    QWizard wizard;
    // Allocated on the heap because setPage below gives the page to the wizard, which deletes it.
    auto* page = new QNWizardPage(710, "UIDialogImportTitle");
    EXPECT_EQ(page->GetSheet(), nullptr);
    EXPECT_EQ(page->GetSheet<QWizard>(), nullptr);
    page->SetSheet(&wizard);
    wizard.setPage(710, page);
    EXPECT_EQ(page->title().toStdString(), Label("UIDialogImportTitle"));
    EXPECT_EQ(page->GetPageTitle(), page->title());
    EXPECT_EQ(page->GetTemplateId(), 710);
    EXPECT_EQ(ControlId::Find<QNWizardPage>(&wizard, 710), page);
    EXPECT_EQ(page->GetSheet(), &wizard);
    EXPECT_EQ(page->GetSheet<QWizard>(), &wizard);
}

TEST_F(WizardPageTest, MissingTitleLabelShowsTheKey)
{
    Edit("QNUIStrings.xml", "Key=\"UIDialogImportTitle\"", "Key=\"UIDialogImportTitleGone\"");
    QNWizardPage first(1, "UIDialogImportTitle");
    // The same key again, on another page: a repeated miss must also give the key, not an empty
    // title.
    QNWizardPage second(2, "UIDialogImportTitle");
    EXPECT_EQ(first.title(), QStringLiteral("UIDialogImportTitle"));
    EXPECT_EQ(second.title(), QStringLiteral("UIDialogImportTitle"));
}

} // namespace
