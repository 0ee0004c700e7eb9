/*
 * Supplies the texts and ids of the three user levels to QNChoicePage and links the choice to the
 * wizard, which stores the level.
 */
#include "firstrun/QNUserLevelPage.h"

#include "firstrun/QNFirstRunWizard.h"

namespace {
// Listed in the order of QNFirstRunWizard::UserLevel, 0 to 2; keep both in step.
const QNChoicePage::Choice Choices[3] = {
    {QNUserLevelPage::BasicId, "UIDialogFirstRunUserBasic", QNUserLevelPage::BasicInfoId,
     "UIDialogFirstRunUserBasicInfo"},
    {QNUserLevelPage::ExperiencedId, "UIDialogFirstRunUserExperienced",
     QNUserLevelPage::ExperiencedInfoId, "UIDialogFirstRunUserExperiencedInfo"},
    {QNUserLevelPage::SkilledId, "UIDialogFirstRunUserSkilled", QNUserLevelPage::SkilledInfoId,
     "UIDialogFirstRunUserSkilledInfo"},
};
} // namespace

QNUserLevelPage::QNUserLevelPage(QWidget* parent)
    : QNChoicePage(QNFirstRunWizard::UserLevelPageId, HeadingId, "UIDialogFirstRunUserLevelLabel",
                   Choices, parent)
{
}

int QNUserLevelPage::Chosen(const QNFirstRunWizard& wizard) const
{
    return wizard.GetUserLevel();
}

// SetUserLevel ignores numbers outside 0 to 2, so the earlier level would then stay.
void QNUserLevelPage::Choose(QNFirstRunWizard& wizard, int choice) const
{
    wizard.SetUserLevel(choice);
}

int QNUserLevelPage::nextId() const
{
    return QNFirstRunWizard::LocalePageId;
}
