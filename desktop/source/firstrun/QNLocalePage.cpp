/*
 * Offers a default language and further ones to tick, with the answers held in the widgets until
 * the getters read them. The constructor builds an empty combo box and tree; OnSetActive has Fill
 * load them on the first visit. Entries of both lists carry the language's database code, which
 * the getters turn back into a LanguageDefinition through the data element manager. m_filled
 * decides whether the getters read the widgets or fall back on the configuration.
 */
#include "firstrun/QNLocalePage.h"

#include "model/definitions/LanguageDefinition.h"
#include "xml/XercesConfigurationFile.h"
#include "xml/XercesDataElementManager.h"
#include "xml/XercesLabelFile.h"
#include "controls/ComboWidth.h"
#include "controls/ControlId.h"
#include "files/ImageFileHelpers.h"
#include "text/LabelFormatter.h"
#include "controls/QNAppFonts.h"
#include "firstrun/QNFirstRunWizard.h"
#include "text/TextConversion.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTreeWidget>

#include <algorithm>

// Both pointers are kept and used again by OnSetActive and the getters, so the objects behind them
// must outlive the page.
QNLocalePage::QNLocalePage(QN::XercesConfigurationFile* config, QN::XercesDataElementManager* dataElements,
                           QWidget* parent)
    : QNWizardPage(QNFirstRunWizard::LocalePageId, "UIDialogFirstRunTitle", parent),
      m_config(config),
      m_dataElements(dataElements)
{
    XercesLabelFile& labels = XercesLabelFile::Instance();
    const QFont font = QNAppFonts::AppDefaultFont();
    auto* layout = new QVBoxLayout(this);
    auto label = [&](int id, const std::string& text) {
        auto* l = new QLabel(LabelText(text), this);
        l->setWordWrap(true);
        l->setFont(font);
        ControlId::Set(l, id);
        layout->addWidget(l);
    };
    label(HeadingId, labels.GetLabel("UIDialogFirstRunLocaleLabel"));
    m_combo = new QComboBox(this);
    m_combo->setFont(font);
    m_combo->setMaxVisibleItems(12);
    ControlId::Set(m_combo, DefaultComboId);
    // Filled when the page is first shown, but as wide as its languages need from the start,
    // so that the wizard keeps one size.
    QStringList languages;
    // This filter must match the one in Fill, or a language added there could need more width than
    // is reserved here.
    for (QN::LanguageDefinition* l : m_dataElements->Languages())
        if (l && l->GetDBCode() > 0)
            languages << ToWideString(l->GetLabelText());
    m_combo->setMinimumWidth(ComboWidthFor(m_combo, languages));
    layout->addWidget(m_combo);
    label(InfoId, labels.GetLabel("UIDialogFirstRunExtraLocaleInfo"));
    m_tree = new QTreeWidget(this);
    m_tree->setFont(font);
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(false);
    m_tree->setColumnCount(1);
    ControlId::Set(m_tree, TreeId);
    layout->addWidget(m_tree, 1);

    auto* row = new QHBoxLayout;
    row->addStretch(1);
    auto* selectAll = new QPushButton(LabelText(labels.GetLabel("UIDialogSelectAll")), this);
    auto* deselectAll = new QPushButton(LabelText(labels.GetLabel("UIDialogDeselectAll")), this);
    ControlId::Set(selectAll, SelectAllId);
    ControlId::Set(deselectAll, DeselectAllId);
    for (QPushButton* b : {selectAll, deselectAll}) {
        b->setFont(font);
        // Push buttons in a dialog are auto-default in Qt, so without this Enter could press one
        // of them instead of the wizard's own button.
        b->setAutoDefault(false);
        row->addWidget(b);
    }
    layout->addLayout(row);
    connect(selectAll, &QPushButton::clicked, this, [this] { SetAllChecked(true); });
    connect(deselectAll, &QPushButton::clicked, this, [this] { SetAllChecked(false); });
}

// Adds to the widgets without clearing them, so a second call would double the entries;
// OnSetActive guards against that with m_filled.
void QNLocalePage::Fill()
{
    std::vector<QN::LanguageDefinition*> languages;
    for (QN::LanguageDefinition* l : m_dataElements->Languages())
        if (l && l->GetDBCode() > 0)
            languages.push_back(l);
    std::stable_sort(languages.begin(), languages.end(), [](QN::LanguageDefinition* a, QN::LanguageDefinition* b) {
        return ToWideString(a->GetLabelText()).localeAwareCompare(ToWideString(b->GetLabelText())) < 0;
    });
    for (QN::LanguageDefinition* l : languages) {
        const QString text = ToWideString(l->GetLabelText());
        m_combo->addItem(text, l->GetDBCode());
        auto* item = new QTreeWidgetItem(m_tree, QStringList{text});
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        item->setCheckState(0, Qt::Unchecked);
        item->setData(0, Qt::UserRole, l->GetDBCode());
    }
    // Set even when no language qualified, which is why GetDefaultLanguage also tests the combo
    // box index.
    m_filled = true;
}

// A later visit sets the combo box back to the configured language, while the ticks stay as the
// user left them.
void QNLocalePage::OnSetActive()
{
    if (!m_filled)
        Fill();
    QN::LanguageDefinition* current = m_dataElements->LanguageByLocale(m_config->GetString("DefaultLocale"));
    // Code 0 matches no entry, because Fill takes codes above 0.
    SelectComboItemByData(m_combo, current ? current->GetDBCode() : 0, true);
}

void QNLocalePage::SetAllChecked(bool checked)
{
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        m_tree->topLevelItem(i)->setCheckState(0, checked ? Qt::Checked : Qt::Unchecked);
}

QN::LanguageDefinition* QNLocalePage::GetDefaultLanguage() const
{
    if (m_filled && m_combo->currentIndex() >= 0)
        return m_dataElements->LanguageByCode(m_combo->currentData().toInt());
    return m_dataElements->LanguageByLocale(m_config->GetString("DefaultLocale"));
}

std::vector<QN::LanguageDefinition*> QNLocalePage::GetUsedLanguages() const
{
    QN::LanguageDefinition* d = GetDefaultLanguage();
    std::vector<QN::LanguageDefinition*> used;
    if (m_filled) {
        for (int i = 0; i < m_tree->topLevelItemCount(); ++i) {
            const QTreeWidgetItem* item = m_tree->topLevelItem(i);
            if (item->checkState(0) == Qt::Checked)
                used.push_back(m_dataElements->LanguageByCode(item->data(0, Qt::UserRole).toInt()));
        }
    }
    // Compares pointers, so it relies on the manager giving the same object for the same language.
    // With 3 and 5 ticked, a default of 7 gives 3, 5, 7, and a default of 5 gives 3, 5.
    if (std::find(used.begin(), used.end(), d) == used.end())
        used.push_back(d);
    return used;
}

// -1 tells QWizard that no page follows, so Finish is offered here.
int QNLocalePage::nextId() const { return -1; }
