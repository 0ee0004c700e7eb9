#include "settings/QNSettingsSheet.h"

#include "files/QNProfileSaver.h"
#include "settings/QNAddressBookSettingsPage.h"

#include "model/exceptions/QNException.h"
#include "xml/XercesLabelFile.h"
#include "text/LabelFormatter.h"
#include "settings/QNAdvancedSettingsPage.h"
#include "controls/QNAppFonts.h"
#include "settings/QNFieldsSettingsPage.h"
#include "settings/QNFontsSettingsPage.h"
#include "settings/QNFormatSettingsPage.h"
#include "settings/QNGroupsSettingsPage.h"
#include "settings/QNLanguagesSettingsPage.h"
#include "system/QNPrompt.h"
#include "tray/QNRefreshablePanel.h"
#include "settings/QNSlideshowSettingsPage.h"

#include <QPushButton>
#include <QTabBar>
#include <QTabWidget>

#include <exception>
#include <memory>

QNSettingsSheet::Hooks& QNSettingsSheet::GetHooks()
{
    static Hooks hooks;
    return hooks;
}

QNSettingsSheet::QNSettingsSheet(QWidget* parent)
    : QNPropertySheet(LabelText(XercesLabelFile::Instance().GetLabel("UIDialogSettingsCaption")), parent)
{
    // Constructed in declaration order, added in tab order.
    m_fields = AddMeasuredPage<QNFieldsSettingsPage>();
    m_groups = AddMeasuredPage<QNGroupsSettingsPage>();
    m_slideshow = AddMeasuredPage<QNSlideshowSettingsPage>();
    m_languages = AddMeasuredPage<QNLanguagesSettingsPage>();
    m_format = AddMeasuredPage<QNFormatSettingsPage>();
    m_fonts = AddMeasuredPage<QNFontsSettingsPage>();
    m_advanced = AddMeasuredPage<QNAdvancedSettingsPage>();
    m_addresses = AddMeasuredPage<QNAddressBookSettingsPage>();
    // All the tabs stay in sight: the sheet is made wide enough for them rather than
    // scrolling the tab row.
    TabControl()->tabBar()->setUsesScrollButtons(false);
}

QNSettingsSheet::~QNSettingsSheet() = default;

void QNSettingsSheet::OnInitDialog()
{
    // The controls take the application's default font (the pages inherit it).
    setFont(QNAppFonts::AppDefaultFont());

    // Pending metadata edits are settled before any setting changes.
    ConfirmPanelChanges();
}

int QNSettingsSheet::RunModal(QWidget* parent)
{
    int result = QDialog::Rejected;
    try {
        // Pending metadata edits are settled before the sheet opens; Cancel (Escape) keeps
        // them, and no sheet opens.
        if (AnyPanelChanged() && !SettlePanelChanges())
            return result;
        std::unique_ptr<QNSettingsSheet> sheet = std::make_unique<QNSettingsSheet>(parent);
        result = sheet->exec();
    } catch (const QN::QNException& e) {
        QNPrompt::ReportException(parent, e);
    } catch (const std::exception& e) {
        QNPrompt::ReportUnexpected(parent, e.what());
    } catch (...) {
        QNPrompt::ReportUnexpected(parent);
    }
    try {
        RefreshAllPanels();
    } catch (const QN::QNException& e) {
        QNPrompt::ReportException(parent, e);
    } catch (const std::exception& e) {
        QNPrompt::ReportUnexpected(parent, e.what());
    } catch (...) {
        QNPrompt::ReportUnexpected(parent);
    }
    return result;
}

bool QNSettingsSheet::ApplyPages()
{
    if (!QNPropertySheet::ApplyPages())
        return false;
    // What the pages wrote reaches the files now; a failure is told and the sheet closes as
    // asked (the values stay in effect and are written again at exit).
    QNProfileSaver::Save(this, true);
    return true;
}
