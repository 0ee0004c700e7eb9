/*
 * Gives the base page its three choices and carries the chosen index to and from the wizard, which
 * keeps it.
 */
#include "firstrun/QNCameraTypePage.h"

#include "firstrun/QNFirstRunWizard.h"

namespace {
// The position of a row is the value stored: a click on the second button passes 1 to
// SetCameraType. Reordering the rows without the wizard's camera types would store another type
// for the same button.
const QNChoicePage::Choice Choices[3] = {
    {QNCameraTypePage::DigitalId, "UIDialogFirstRunCameraDigital", QNCameraTypePage::DigitalInfoId,
     "UIDialogFirstRunCameraDigitalInfo"},
    {QNCameraTypePage::AnalogueId, "UIDialogFirstRunCameraAnalogue",
     QNCameraTypePage::AnalogueInfoId, "UIDialogFirstRunCameraAnalogueInfo"},
    {QNCameraTypePage::MixedId, "UIDialogFirstRunCameraMixed", QNCameraTypePage::MixedInfoId,
     "UIDialogFirstRunCameraMixedInfo"},
};
} // namespace

QNCameraTypePage::QNCameraTypePage(QWidget* parent)
    : QNChoicePage(QNFirstRunWizard::CameraTypePageId, HeadingId, "UIDialogFirstRunCameraLabel",
                   Choices, parent)
{
}

int QNCameraTypePage::Chosen(const QNFirstRunWizard& wizard) const
{
    return wizard.GetCameraType();
}

void QNCameraTypePage::Choose(QNFirstRunWizard& wizard, int choice) const
{
    wizard.SetCameraType(choice);
}

int QNCameraTypePage::nextId() const
{
    return QNFirstRunWizard::UserLevelPageId;
}
