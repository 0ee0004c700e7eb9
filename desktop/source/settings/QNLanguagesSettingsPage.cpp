/*
 * Lets the user choose the interface language, the default content language and the content
 * languages in use. OnInitDialog builds the controls, fills them from the shared definitions and
 * selects what the configuration names; OnOK carries the choices back to both. Each entry holds
 * the address of its LanguageDefinition, so Language() gets the object back without a search by
 * text. The control pointers stay null until OnInitDialog has run, and the public operations on
 * the ticks do nothing before that.
 */
#include "settings/QNLanguagesSettingsPage.h"

#include "model/definitions/LanguageDefinition.h"
#include "xml/XercesConfigurationFile.h"
#include "xml/XercesDataElementManager.h"
#include "xml/XercesLabelFile.h"
#include "controls/ControlId.h"
#include "text/LabelFormatter.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <vector>

namespace {

// The pointer travels as an integer, a form QVariant can store and compare; SelectLanguage relies
// on that comparison. Entries do not own the definition, which has to outlive them.
QVariant Data(LanguageDefinition* language)
{
    return QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(language));
}

bool Before(const QString& a, const QString& b) { return QString::compare(a, b, Qt::CaseInsensitive) < 0; }

// Sorted boxes and tree: an entry goes before the first entry whose text sorts after it.
void AddSorted(QComboBox* box, const QString& text, LanguageDefinition* language)
{
    int at = 0;
    // Equal texts are passed over, so duplicates keep the order they were added in. With "Dansk"
    // and "English" present, "Deutsch" passes the first, stops at the second and goes in at 1. An
    // empty box, or a text that sorts last, ends at count() and is appended.
    while (at < box->count() && !Before(text, box->itemText(at)))
        ++at;
    box->insertItem(at, text, Data(language));
}

void AddSorted(QTreeWidget* tree, const QString& text, LanguageDefinition* language)
{
    // Created without a parent; insertTopLevelItem below hands the item to the tree, which then
    // deletes it.
    auto* item = new QTreeWidgetItem(QStringList{text});
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    item->setData(0, Qt::UserRole, Data(language));
    item->setCheckState(0, language->IsActive() ? Qt::Checked : Qt::Unchecked);
    int at = 0;
    while (at < tree->topLevelItemCount() && !Before(text, tree->topLevelItem(at)->text(0)))
        ++at;
    tree->insertTopLevelItem(at, item);
}

// Selects the entry that carries the language, or else the first entry (none in an empty box).
void SelectLanguage(QComboBox* box, LanguageDefinition* language)
{
    // A null language is encoded as 0, which no entry carries because OnInitDialog skips null
    // languages, so it too ends in the fallback to the first entry.
    const int index = box->findData(Data(language));
    box->setCurrentIndex(index >= 0 ? index : (box->count() > 0 ? 0 : -1));
}

QLabel* NewLabel(const QString& text, int id, QWidget* parent)
{
    auto* label = new QLabel(text, parent);
    ControlId::Set(label, id);
    return label;
}

} // namespace

QNLanguagesSettingsPage::QNLanguagesSettingsPage()
    : QNPropertyPage(LabelText(XercesLabelFile::Instance().GetLabel("UISettingsLocalesCaption")))
{
}

QNLanguagesSettingsPage::~QNLanguagesSettingsPage() = default;

LanguageDefinition* QNLanguagesSettingsPage::Language(const QVariant& data)
{
    // Inverse of Data(). A variant without a number converts to 0 and gives a null pointer, which
    // is why callers test the result.
    return reinterpret_cast<LanguageDefinition*>(data.value<quintptr>());
}

// Runs in a fixed order: controls first, then their entries, then the stored selection, which can
// only be found among existing entries, and the signal connections last.
void QNLanguagesSettingsPage::OnInitDialog()
{
    XercesLabelFile& labels = XercesLabelFile::Instance();
    auto* layout = new QGridLayout(this);
    layout->setColumnMinimumWidth(0, 28);
    layout->setColumnStretch(1, 1);

    m_uiLocale = new QComboBox(this);
    ControlId::Set(m_uiLocale, UILocaleBoxId);
    m_defaultLocale = new QComboBox(this);
    ControlId::Set(m_defaultLocale, DefaultBoxId);
    m_tree = new QTreeWidget(this);
    ControlId::Set(m_tree, TreeId);
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(false);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    auto* info = NewLabel(LabelText(labels.GetLabel("UISettingsUILocaleInfo")), UILocaleInfoId, this);
    info->setWordWrap(true);
    auto* selectAll = new QPushButton(LabelText(labels.GetLabel("UISettingsSelectAll")), this);
    auto* deselectAll = new QPushButton(LabelText(labels.GetLabel("UISettingsSelectNone")), this);
    ControlId::Set(selectAll, SelectAllId);
    ControlId::Set(deselectAll, DeselectAllId);
    // Buttons in a dialog are auto-default unless told otherwise; without this, Return could press
    // one of these two and change every tick.
    selectAll->setAutoDefault(false);
    deselectAll->setAutoDefault(false);

    layout->addWidget(NewLabel(LabelText(labels.GetLabel("UISettingsUILocale")), UILocaleLabelId, this), 0, 0, 1, 2);
    layout->addWidget(m_uiLocale, 1, 1);
    layout->addWidget(info, 2, 1);
    layout->addWidget(NewLabel(LabelText(labels.GetLabel("UISettingsDefaultLocale")), DefaultLabelId, this), 3, 0, 1, 2);
    layout->addWidget(m_defaultLocale, 4, 1);
    layout->addWidget(NewLabel(LabelText(labels.GetLabel("UISettingsLocales")), LanguagesLabelId, this), 5, 0, 1, 2);
    layout->addWidget(m_tree, 6, 1);
    layout->setRowStretch(6, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    buttons->addWidget(selectAll);
    buttons->addWidget(deselectAll);
    layout->addLayout(buttons, 7, 1);

    XercesDataElementManager& definitions = XercesDataElementManager::Instance();
    std::vector<LanguageDefinition*> interfaceLanguages;
    for (LanguageDefinition* language : definitions.Languages()) {
        if (!language || language->GetDBCode() <= 0)
            continue;
        if (language->GetUISupport())
            interfaceLanguages.push_back(language);
        // The label is the sort key as well as the shown text, so the order follows the labels and
        // not the order of the definitions.
        const QString text = LabelText(language->GetLabelText());
        AddSorted(m_tree, text, language);
        AddSorted(m_defaultLocale, text, language);
    }
    for (LanguageDefinition* language : interfaceLanguages)
        AddSorted(m_uiLocale, LabelText(language->GetLabelText()), language);

    XercesConfigurationFile& configuration = XercesConfigurationFile::Instance();
    SelectLanguage(m_uiLocale, definitions.LanguageByLocale(configuration.GetString("UILocale")));
    SelectLanguage(m_defaultLocale, definitions.LanguageByLocale(configuration.GetString("DefaultLocale")));

    connect(selectAll, &QPushButton::clicked, this, [this] { OnSelectAll(); });
    connect(deselectAll, &QPushButton::clicked, this, [this] { OnDeselectAll(); });
    // The activated signal comes from a choice by the user, not from setCurrentIndex, so selecting
    // the stored languages does not mark the page modified.
    for (QComboBox* box : {m_uiLocale, m_defaultLocale})
        connect(box, QOverload<int>::of(&QComboBox::activated), this, [this](int) { SetModified(); });
}

// Touches the ticks alone; the Active flags keep their values until OnOK copies the ticks into
// them. Needs an existing tree, which both callers check.
void QNLanguagesSettingsPage::SetAllTicks(bool ticked)
{
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        m_tree->topLevelItem(i)->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked);
}

void QNLanguagesSettingsPage::OnSelectAll()
{
    if (!m_tree)
        return;
    SetAllTicks(true);
    SetModified();
}

void QNLanguagesSettingsPage::OnDeselectAll()
{
    if (!m_tree)
        return;
    SetAllTicks(false);
    SetModified();
}

void QNLanguagesSettingsPage::RefreshLanguageChecks()
{
    if (!m_tree)
        return;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_tree->topLevelItem(i);
        // Reads the flag afresh from the definition, so ticks not yet applied are overwritten.
        if (LanguageDefinition* language = Language(item->data(0, Qt::UserRole)))
            item->setCheckState(0, language->IsActive() ? Qt::Checked : Qt::Unchecked);
    }
}

void QNLanguagesSettingsPage::OnOK()
{
    if (!m_tree)
        return;
    // The ticks go in first, because the default language may have to override its own below. If
    // it is unticked, this loop sets it inactive, the later SetActive(true) turns it on again, and
    // the final refresh restores its tick.
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = m_tree->topLevelItem(i);
        if (LanguageDefinition* language = Language(item->data(0, Qt::UserRole)))
            language->SetActive(item->checkState(0) == Qt::Checked);
    }

    XercesConfigurationFile& configuration = XercesConfigurationFile::Instance();
    // An empty box has index -1; the null that follows leaves both keys as they were.
    if (LanguageDefinition* language = m_uiLocale->currentIndex() >= 0 ? Language(m_uiLocale->currentData()) : nullptr) {
        configuration.SetString("UILocale", language->GetLocale());
        configuration.SetString("UsedUILocale", language->GetUILocale());
    }
    if (LanguageDefinition* language =
            m_defaultLocale->currentIndex() >= 0 ? Language(m_defaultLocale->currentData()) : nullptr) {
        configuration.SetString("DefaultLocale", language->GetLocale());
        // The default content language is always in use.
        language->SetActive(true);
    }
    RefreshLanguageChecks();
}
