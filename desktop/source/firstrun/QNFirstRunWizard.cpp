/*
 * Runs the first-start dialog of four pages and turns its answers into settings. The wizard holds
 * the camera type and user level that the choice pages set, while the folder and the languages are
 * read from their pages at the end. Each page change leads to OnPageChanged, which lets the page
 * show its values again. Finish leads to accept, which validates the page, applies the settings
 * and closes the dialog; if applying throws, the error is reported and the dialog stays open.
 * Escape and close requests are refused.
 */
#include "firstrun/QNFirstRunWizard.h"

#include "model/definitions/FieldDefinition.h"
#include "model/definitions/LanguageDefinition.h"
#include "model/exceptions/QNException.h"
#include "xml/XercesConfigurationFile.h"
#include "xml/XercesDataElementManager.h"
#include "xml/XercesLabelFile.h"
#include "controls/QNHelp.h"
#include "controls/ControlId.h"
#include "controls/QNWizardPage.h"
#include "text/LabelFormatter.h"
#include "controls/QNAppFonts.h"
#include "firstrun/QNCameraTypePage.h"
#include "firstrun/QNLocalePage.h"
#include "system/QNPrompt.h"
#include "tray/QNRefreshablePanel.h"
#include "firstrun/QNStoragePage.h"
#include "firstrun/QNUserLevelPage.h"

#include <QAbstractButton>
#include <QCloseEvent>
#include <QKeyEvent>

#include <exception>
#include <initializer_list>
#include <vector>

namespace {

// A category with the keys of its fields that are to be switched on together. Both are looked up
// by these strings in the data elements, so they must match the names used there.
struct CategoryFields {
    const char* category;
    std::initializer_list<const char*> fields;
};

// Shown for every user: what a picture shows, where and when it was taken, its groups.
const CategoryFields BaseSet[] = {
    {"General", {"MetadataGeneralCreationCountry", "MetadataGeneralCreationDate", "MetadataGeneralCreationTime"}},
    {"Group", {"MetadataGroupName", "MetadataGroupDescription"}},
    {"Person",
     {"MetadataPersonLanguage", "MetadataPersonTitle", "MetadataPersonName", "MetadataPersonSeen",
      "MetadataPersonUnseen"}},
    {"Event", {"MetadataEventLanguage", "MetadataEventSeen", "MetadataEventUnseen"}},
    {"Location", {"MetadataLocationLanguage", "MetadataLocationSeen", "MetadataLocationUnseen"}},
    {"Other", {"MetadataOtherLanguage", "MetadataOtherSeen", "MetadataOtherUnseen"}},
    {"Comment", {"MetadataCommentLanguage", "MetadataCommentCommentText"}},
};

// The technical fields by [user level][camera type]; an empty list keeps "Technical" hidden.
const std::initializer_list<const char*> TechnicalFields[3][3] = {
    {{},
     {"MetadataTechnicalPriorSize"},
     {"MetadataTechnicalPriorSize", "MetadataTechnicalCamera"}},
    {{"MetadataTechnicalId", "MetadataTechnicalSize"},
     {"MetadataTechnicalId", "MetadataTechnicalSize", "MetadataTechnicalPriorSize"},
     {"MetadataTechnicalId", "MetadataTechnicalSize", "MetadataTechnicalPriorSize", "MetadataTechnicalCamera"}},
    {{"MetadataTechnicalId", "MetadataTechnicalSize", "MetadataTechnicalCamera"},
     {"MetadataTechnicalId", "MetadataTechnicalSize", "MetadataTechnicalCamera", "MetadataTechnicalPriorSize",
      "MetadataTechnicalPriorFilename"},
     {"MetadataTechnicalId", "MetadataTechnicalSize", "MetadataTechnicalCamera", "MetadataTechnicalPriorSize",
      "MetadataTechnicalPriorFilename"}},
};

} // namespace

QNFirstRunWizard::QNFirstRunWizard(QWidget* parent)
    : QWizard(parent),
      m_dataElements(&QN::XercesDataElementManager::Instance()),
      m_config(&QN::XercesConfigurationFile::Instance())
{
    XercesLabelFile& labels = XercesLabelFile::Instance();
    setWindowTitle(LabelText(labels.GetLabel("UIDialogFirstRunTitle")));
    setOption(QWizard::HaveHelpButton, true);
    connect(this, &QWizard::helpRequested, this, [this] { QNHelp::Show(this); });
    // Back stays visible on the start page, where QWizard disables it.
    setOption(QWizard::NoBackButtonOnStartPage, false);
    // No close box and no system menu: the wizard ends with Finish only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint);

    m_storagePage = new QNStoragePage;
    m_cameraTypePage = new QNCameraTypePage;
    m_userLevelPage = new QNUserLevelPage;
    m_localePage = new QNLocalePage(m_config, m_dataElements);
    for (QNWizardPage* page : std::initializer_list<QNWizardPage*>{m_storagePage, m_cameraTypePage,
                                                                   m_userLevelPage, m_localePage}) {
        // The page needs its sheet set to reach the wizard: QNChoicePage gets the stored choice
        // through it. setPage then registers the page under its template id, the same id that
        // nextId and OnPageChanged work with, and the wizard takes ownership.
        page->SetSheet(this);
        setPage(page->GetTemplateId(), page);
    }
    // Without this QWizard would start at the page with the lowest id.
    setStartId(StoragePageId);

    const QFont font = QNAppFonts::AppDefaultFont();
    const struct {
        QWizard::WizardButton which;
        int id;
        const char* key;
    } buttons[] = {{QWizard::BackButton, BackId, "UIDialogBack"},
                   {QWizard::NextButton, NextId, "UIDialogNext"},
                   {QWizard::FinishButton, FinishId, "UIDialogFinish"},
                   {QWizard::CancelButton, CancelId, "UIDialogCancel"},
                   {QWizard::HelpButton, HelpId, "UIDialogHelp"}};
    for (const auto& b : buttons) {
        // The text is set through the wizard rather than on the button, because QWizard writes its
        // button texts anew as pages change.
        setButtonText(b.which, LabelText(labels.GetLabel(b.key)));
        if (QAbstractButton* button = this->button(b.which)) {
            ControlId::Set(button, b.id);
            button->setFont(font);
        }
    }
    if (QAbstractButton* cancel = button(QWizard::CancelButton))
        cancel->setEnabled(false);

    connect(this, &QWizard::currentIdChanged, this, [this](int id) { OnPageChanged(id); });
    // One size for every page, large enough for the largest.
    QNWizardPage::FitWizardToPages(this);
}

QNFirstRunWizard::~QNFirstRunWizard() = default;

void QNFirstRunWizard::SetCameraType(int type)
{
    // A value out of range is ignored and the earlier choice stays. The value is later the column
    // index into TechnicalFields.
    if (type >= Digital && type <= DigitalAndAnalogue)
        m_cameraType = type;
}

void QNFirstRunWizard::SetUserLevel(int level)
{
    // Checked like the camera type, since the level is the row index into TechnicalFields.
    if (level >= Basic && level <= Skilled)
        m_userLevel = level;
}

void QNFirstRunWizard::OnPageChanged(int id)
{
    // Each time a page becomes current (Back included) it shows the wizard's values again.
    switch (id) {
    case CameraTypePageId:
        m_cameraTypePage->OnSetActive();
        break;
    case UserLevelPageId:
        m_userLevelPage->OnSetActive();
        break;
    case LocalePageId:
        m_localePage->OnSetActive();
        break;
    // The storage page is not refreshed here; its folder is read straight from the page when the
    // settings are applied.
    default:
        break;
    }
}

// Only switches categories and fields on, never off. It therefore relies on ApplySettings having
// switched everything off just before.
void QNFirstRunWizard::ApplyVisibilityProfile()
{
    auto activate = [this](const char* category, std::initializer_list<const char*> fields) {
        FieldDefinition* c = m_dataElements->CategoryByName(category);
        c->SetActive(true);
        for (const char* key : fields)
            m_dataElements->FieldOfCategoryByKey(c, key)->SetActive(true);
    };
    for (const CategoryFields& set : BaseSet)
        activate(set.category, set.fields);
    // Both indices must lie between 0 and 2. Level 0 with camera type 0 gives the empty list, so
    // "Technical" stays off; level 1 with camera type 2 gives four fields, from the id to the
    // camera.
    const std::initializer_list<const char*>& technical = TechnicalFields[m_userLevel][m_cameraType];
    if (technical.size() > 0)
        activate("Technical", technical);
}

bool QNFirstRunWizard::ApplySettings()
{
    for (FieldDefinition* category : m_dataElements->Definitions()) {
        // Everything goes off first, so that a field active from earlier does not remain beside
        // the chosen set. A category without a field list is just switched off itself.
        category->SetActive(false);
        if (const std::vector<FieldDefinition*>* fields = m_dataElements->FieldsOfCategory(category))
            for (FieldDefinition* field : *fields)
                field->SetActive(false);
    }
    m_config->SetString("RepositoryPath", m_storagePage->GetFolder());
    ApplyVisibilityProfile();

    // Without a language of the file to choose (none with a code above 0, and "DefaultLocale"
    // none of the file's) the languages and "DefaultLocale" stay as they are, rather than
    // leaving no language active.
    QN::LanguageDefinition* defaultLanguage = m_localePage->GetDefaultLanguage();
    if (defaultLanguage && defaultLanguage != m_dataElements->DefaultLanguage()) {
        // All languages go off before the used ones come on, so that one the user did not pick
        // does not stay active.
        for (QN::LanguageDefinition* l : m_dataElements->Languages())
            l->SetActive(false);
        for (QN::LanguageDefinition* l : m_localePage->GetUsedLanguages())
            l->SetActive(true);
        // Switched on separately, so the default language is active whether or not the list of
        // used languages contains it.
        defaultLanguage->SetActive(true);
        m_config->SetString("DefaultLocale", defaultLanguage->GetLocale());
    }

    // Comes last, so that the panels are refreshed after the new visibility and languages are set.
    RefreshAllPanels();
    return true;
}

void QNFirstRunWizard::accept()
{
    // A page that does not validate keeps the dialog open, with nothing applied yet.
    if (!validateCurrentPage())
        return;
    // After an exception the dialog stays open and Finish can be pressed again. A repeated run
    // begins by switching all categories and fields off, so those a broken-off run had switched on
    // do not linger.
    try {
        if (!ApplySettings())
            return;
    } catch (const QN::QNException& e) {
        QNPrompt::ReportException(this, e);
        return;
    } catch (const std::exception& e) {
        QNPrompt::ReportUnexpected(this, e.what());
        return;
    }
    // Ends the dialog with the Finish button's id as its result, which is what exec() returns.
    done(FinishId);
}

void QNFirstRunWizard::keyPressEvent(QKeyEvent* event)
{
    // Esc would cancel past the disabled Cancel button.
    if (event->key() == Qt::Key_Escape) {
        // Marks the key as handled, so that it is not passed on to a parent widget either.
        event->accept();
        return;
    }
    QWizard::keyPressEvent(event);
}

void QNFirstRunWizard::closeEvent(QCloseEvent* event)
{
    // The window has no close box; a close asked for otherwise is refused as well.
    event->ignore();
}
