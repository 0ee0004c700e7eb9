/*
 * Presents field definitions as a check-box tree of root, categories and fields, and turns the
 * ticks into Active flags. BuildTree fills the tree, each item carrying the address of its
 * definition. A mouse click that toggles a box arrives first in OnItemChanged, which spreads the
 * tick and updates the category, and then in OnTreeClick, which marks the page. OnOK writes the
 * flags with WriteSubtree and calls the hooks. m_updating is set while the page changes ticks
 * itself, so that the itemChanged signals this causes are ignored.
 */
#include "settings/QNFieldsSettingsPage.h"

#include "model/definitions/FieldDefinition.h"
#include "xml/XercesDataElementManager.h"
#include "xml/XercesLabelFile.h"
#include "controls/ControlId.h"
#include "text/LabelFormatter.h"
#include "settings/QNSettingsSheet.h"

#include <QLabel>
#include <QMouseEvent>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <functional>

// The tree tells the page which check-box changes come from a mouse click, and about every
// click, as the click notification of the original control did.
class QNFieldsSettingsPage::CheckTree : public QTreeWidget {
public:
    explicit CheckTree(QWidget* parent) : QTreeWidget(parent) {}

    bool InClick() const { return m_inClick; }
    // A plain callback, since a class without the Q_OBJECT macro cannot declare a signal of its
    // own.
    std::function<void()> onClick;

protected:
    void mouseReleaseEvent(QMouseEvent* event) override
    {
        const bool left = event->button() == Qt::LeftButton;
        // The base class toggles the check box inside its release handler, and itemChanged is
        // emitted before that call returns, so the flag covers just the changes made by this
        // click. A keyboard toggle finds it false.
        m_inClick = left;
        QTreeWidget::mouseReleaseEvent(event);
        m_inClick = false;
        // Runs after the base handler, and so after OnItemChanged, for a left release anywhere in
        // the tree, even one that toggles nothing.
        if (left && onClick)
            onClick();
    }

private:
    bool m_inClick = false;
};

namespace {

constexpr int DefinitionRole = Qt::UserRole + 1;

bool Ticked(const QTreeWidgetItem* item) { return item->checkState(0) == Qt::Checked; }

void SetTick(QTreeWidgetItem* item, bool ticked) { item->setCheckState(0, ticked ? Qt::Checked : Qt::Unchecked); }

QTreeWidgetItem* NewItem(const QString& text, FieldDefinition* definition)
{
    auto* item = new QTreeWidgetItem(QStringList{text});
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
    // The address is kept as a number and the item does not own the definition, which has to
    // outlive the tree. The root's null is stored as 0 and comes back from Definition as null.
    item->setData(0, DefinitionRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(definition)));
    // Qt draws a check box only once a check state is set, so an unticked item needs one as well.
    SetTick(item, false);
    return item;
}

} // namespace

QNFieldsSettingsPage::QNFieldsSettingsPage()
    : QNPropertyPage(LabelText(XercesLabelFile::Instance().GetLabel("UISettingsFieldsCaption")))
{
}

QNFieldsSettingsPage::~QNFieldsSettingsPage() = default;

QTreeWidget* QNFieldsSettingsPage::Tree() const { return m_tree; }

FieldDefinition* QNFieldsSettingsPage::Definition(const QTreeWidgetItem* item)
{
    if (!item)
        return nullptr;
    return reinterpret_cast<FieldDefinition*>(item->data(0, DefinitionRole).value<quintptr>());
}

void QNFieldsSettingsPage::OnInitDialog()
{
    XercesLabelFile& labels = XercesLabelFile::Instance();
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(LabelText(labels.GetLabel("UISettingsFieldsLabel")), this);
    ControlId::Set(label, LabelId);
    layout->addWidget(label);
    m_tree = new CheckTree(this);
    ControlId::Set(m_tree, TreeId);
    m_tree->setHeaderHidden(true);
    m_tree->setRootIsDecorated(true);
    m_tree->setDragEnabled(false);
    m_tree->setSelectionMode(QAbstractItemView::SingleSelection);
    layout->addWidget(m_tree, 1);

    BuildTree();

    m_tree->onClick = [this] { OnTreeClick(); };
    connect(m_tree, &QTreeWidget::itemChanged, this,
            [this](QTreeWidgetItem* item, int) { OnItemChanged(item); });
}

void QNFieldsSettingsPage::BuildTree()
{
    m_updating = true;
    XercesDataElementManager& definitions = XercesDataElementManager::Instance();
    QTreeWidgetItem* root = NewItem(LabelText(XercesLabelFile::Instance().GetLabel("UISettingsFields")), nullptr);
    m_tree->addTopLevelItem(root);

    bool anyCategoryTicked = false;
    bool anyCategoryShown = false;
    for (FieldDefinition* category : definitions.Definitions()) {
        // A category left out here has no item, so WriteSubtree does not reach its Active flag.
        // The same goes for the fields skipped below.
        if (!category || category->GetCategory() == "NotSet" || !(category->IsView() || category->IsSearch()))
            continue;
        anyCategoryShown = true;
        QTreeWidgetItem* categoryItem = NewItem(LabelText(category->GetLabelText()), category);
        root->addChild(categoryItem);
        bool allActive = category->IsActive();
        bool someActive = false;
        if (const std::vector<FieldDefinition*>* fields = definitions.FieldsOfCategory(category)) {
            for (FieldDefinition* field : *fields) {
                if (!field || !field->IsView())
                    continue;
                QTreeWidgetItem* fieldItem = NewItem(LabelText(field->GetLabelText()), field);
                categoryItem->addChild(fieldItem);
                SetTick(fieldItem, field->IsActive());
                if (field->IsActive())
                    someActive = true;
                else
                    allActive = false;
            }
        }
        // With fields listed, one active field is enough: flags of on, off, off give a ticked
        // category, and all off an unticked one, whatever its own flag. With none listed,
        // allActive still holds the category's own flag, which then decides.
        const bool ticked = allActive || someActive;
        SetTick(categoryItem, ticked);
        anyCategoryTicked = anyCategoryTicked || ticked;
    }
    // A tree without categories shows a ticked root.
    SetTick(root, anyCategoryTicked || !anyCategoryShown);
    root->setExpanded(true);
    m_updating = false;
}

void QNFieldsSettingsPage::OnTreeClick() { SetModified(); }

void QNFieldsSettingsPage::OnItemChanged(QTreeWidgetItem* item)
{
    // Only a mouse click on the check box propagates; the page's own changes and keyboard
    // toggles do not.
    if (m_updating || !m_tree->InClick() || !item)
        return;
    // SetTick emits itemChanged while InClick is still true; without this flag each tick set below
    // would be handled as another click.
    m_updating = true;
    const bool ticked = Ticked(item);
    for (int i = 0; i < item->childCount(); ++i)
        SetSubtree(item->child(i), ticked);

    QTreeWidgetItem* category = item->parent();
    // Only a field passes this test: a category's parent is the root, which has no definition, and
    // the root has no parent.
    if (FieldDefinition* categoryDefinition = Definition(category)) {
        bool anyTicked = false;
        for (int i = 0; i < category->childCount(); ++i)
            anyTicked = anyTicked || Ticked(category->child(i));
        SetTick(category, anyTicked);
        categoryDefinition->SetActive(anyTicked);
    }
    m_updating = false;
}

void QNFieldsSettingsPage::SetSubtree(QTreeWidgetItem* item, bool ticked)
{
    for (int i = 0; i < item->childCount(); ++i)
        SetSubtree(item->child(i), ticked);
    SetTick(item, ticked);
}

bool QNFieldsSettingsPage::WriteSubtree(QTreeWidgetItem* item)
{
    bool changed = false;
    // The recursive call has to stand left of the ||. The other way round, the first change found
    // would keep the remaining children from being written.
    for (int i = 0; i < item->childCount(); ++i)
        changed = WriteSubtree(item->child(i)) || changed;
    if (FieldDefinition* definition = Definition(item)) {
        const bool ticked = Ticked(item);
        // Compared before SetActive, as the flag and the tick are equal afterwards.
        changed = changed || definition->IsActive() != ticked;
        definition->SetActive(ticked);
    }
    return changed;
}

void QNFieldsSettingsPage::OnOK()
{
    // Without a tree OnInitDialog has not run, and there are no ticks to write.
    if (!m_tree)
        return;
    bool changed = false;
    for (int i = 0; i < m_tree->topLevelItemCount(); ++i)
        changed = WriteSubtree(m_tree->topLevelItem(i)) || changed;
    // Only a change of the Active flags (a click sets some at once and marks the page) rebuilds
    // the catalogue entry's tree, which folds it back to its root: OK with nothing changed
    // leaves it as the user had it.
    if (!changed && !IsModified())
        return;
    const QNSettingsSheet::Hooks& hooks = QNSettingsSheet::GetHooks();
    if (hooks.rebuildMetadataTree)
        hooks.rebuildMetadataTree();
    if (hooks.refreshTemplateWindow)
        hooks.refreshTemplateWindow();
}
