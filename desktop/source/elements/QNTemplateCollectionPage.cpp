/*
 * Keeps a working set of element templates in an icon list and applies them to the pictures
 * selected in the image tray. The page owns the elements in m_elements; a list item carries just a
 * raw pointer to one of them, so an item has to go before its element is freed. Loading or
 * refreshing gives no item to an element of an inactive category, but it stays in the set and is
 * saved with it. Named collections come from and go to XercesElementFile. Commands from the
 * toolbar and its menus run through Guarded, which turns exceptions into prompts.
 */
#include "elements/QNTemplateCollectionPage.h"

#include "model/elements/Element.h"
#include "model/definitions/FieldDefinition.h"
#include "core/Image.h"
#include "model/exceptions/QNException.h"
#include "xml/XercesDataElementManager.h"
#include "xml/XercesElementFile.h"
#include "xml/XercesLabelFile.h"
#include "controls/ControlId.h"
#include "text/LabelFormatter.h"
#include "elements/ElementAddition.h"
#include "elements/QNAddElementDialog.h"
#include "controls/QNAppFonts.h"
#include "elements/QNElementCollectionDialog.h"
#include "elements/QNElementEditorDialog.h"
#include "tray/QNImageTray.h"
#include "system/QNPrompt.h"
#include "commands/QNWriteHold.h"
#include "tray/QNRefreshablePanel.h"

#include <QAction>
#include <QListWidget>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QResizeEvent>
#include <QToolBar>
#include <QToolButton>

#include <algorithm>
#include <cmath>
#include <exception>

namespace {

// Holds one runner for all pages. While it is empty, OnEdit shows the editor dialog itself; once
// set, the runner decides whether the edit counts as accepted.
QNTemplateCollectionPage::EditorRunner& EditorRunnerSlot()
{
    static QNTemplateCollectionPage::EditorRunner runner;
    return runner;
}

QString Label(const char* key) { return LabelText(XercesLabelFile::Instance().GetLabel(key)); }

// The icons of the element kinds, by icon index: comment, event, location, other, person.
QPixmap DrawKindIcon(int index)
{
    QPixmap pixmap(32, 32);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(QColor(40, 40, 40), 1.5));
    switch (index) {
    case 0: { // a speech bubble
        p.setBrush(QColor(255, 244, 170));
        QPainterPath path;
        path.addRoundedRect(QRectF(3, 4, 26, 18), 5, 5);
        QPainterPath tail;
        tail.moveTo(9, 21);
        tail.lineTo(7, 29);
        tail.lineTo(16, 21);
        tail.closeSubpath();
        // Uniting the two shapes gives a single outline, so no pen line crosses the place where
        // the tail meets the bubble.
        p.drawPath(path.united(tail));
        break;
    }
    case 1: { // a star
        p.setBrush(QColor(240, 150, 60));
        QPolygonF star;
        // Ten corners, 36 degrees apart, switch between radius 14 and 6. The first angle is -90
        // degrees, which points up because y grows downwards: corner 0 lies at (16, 3), and corner
        // 1, on the inner radius, at about (19.5, 12.1).
        for (int i = 0; i < 10; ++i) {
            const double r = i % 2 ? 6.0 : 14.0;
            const double a = -M_PI / 2 + i * M_PI / 5;
            star << QPointF(16 + r * std::cos(a), 17 + r * std::sin(a));
        }
        p.drawPolygon(star);
        break;
    }
    case 2: { // a map pin
        p.setBrush(QColor(210, 60, 60));
        QPainterPath pin;
        pin.moveTo(16, 30);
        pin.cubicTo(4, 17, 6, 3, 16, 3);
        pin.cubicTo(26, 3, 28, 17, 16, 30);
        p.drawPath(pin);
        p.setBrush(Qt::white);
        p.drawEllipse(QPointF(16, 12), 4, 4);
        break;
    }
    case 3: { // a box
        p.setBrush(QColor(170, 130, 90));
        p.drawRect(QRectF(5, 10, 22, 18));
        p.drawLine(QPointF(5, 16), QPointF(27, 16));
        p.setBrush(QColor(200, 160, 115));
        p.drawRect(QRectF(3, 6, 26, 5));
        break;
    }
    // Index 4 lands here, and so does the -1 that IconIndexOfKind answers for an unknown kind.
    default: { // a person
        p.setBrush(QColor(80, 130, 210));
        p.drawEllipse(QPointF(16, 10), 6, 6);
        QPainterPath body;
        body.moveTo(4, 30);
        body.cubicTo(4, 18, 28, 18, 28, 30);
        body.closeSubpath();
        p.drawPath(body);
        break;
    }
    }
    return pixmap;
}

// The toolbar's images (16 x 15): apply, add, edit, delete, collection.
QIcon ToolIcon(int command)
{
    QPixmap pixmap(16, 15);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    switch (command) {
    case QNTemplateCollectionPage::ApplyCommand:
        p.setPen(QPen(QColor(30, 140, 50), 2.5));
        p.drawPolyline(QPolygonF({QPointF(2, 8), QPointF(6, 12), QPointF(14, 3)}));
        break;
    case QNTemplateCollectionPage::AddCommand:
        p.setPen(QPen(QColor(30, 90, 180), 2.5));
        p.drawLine(QPointF(8, 2), QPointF(8, 13));
        p.drawLine(QPointF(2.5, 7.5), QPointF(13.5, 7.5));
        break;
    case QNTemplateCollectionPage::EditCommand:
        p.setPen(QPen(QColor(90, 90, 90), 1));
        p.setBrush(QColor(240, 200, 80));
        p.drawPolygon(QPolygonF({QPointF(3, 13), QPointF(4, 10), QPointF(12, 2), QPointF(14, 4),
                                 QPointF(6, 12)}));
        break;
    case QNTemplateCollectionPage::DeleteCommand:
        p.setPen(QPen(QColor(200, 40, 40), 2.5));
        p.drawLine(QPointF(3, 3), QPointF(13, 12));
        p.drawLine(QPointF(13, 3), QPointF(3, 12));
        break;
    default:
        p.setPen(QPen(QColor(60, 60, 60), 1));
        // Drawn from back to front: the darkest sheet at (6, 5) comes first and the lightest at
        // (2, 1) last, so each sheet overlaps the one behind it.
        for (int i = 2; i >= 0; --i) {
            p.setBrush(QColor(230 - 30 * i, 230 - 30 * i, 250));
            p.drawRect(QRectF(2 + 2 * i, 1 + 2 * i, 9, 8));
        }
        break;
    }
    return QIcon(pixmap);
}

} // namespace

QNTemplateCollectionPage::QNTemplateCollectionPage(QWidget* parent)
    : QWidget(parent), m_title(Label("UITemplateElementColletionCaption"))
{
    m_list = new QListWidget(this);
    ControlId::Set(m_list, ListId);
    m_list->setViewMode(QListView::IconMode);
    // Icon mode lets the user drag items about by default; static movement keeps them on the grid.
    m_list->setMovement(QListView::Static);
    m_list->setResizeMode(QListView::Adjust);
    m_list->setWrapping(true);
    m_list->setIconSize(QSize(32, 32));
    // The row height of 53 is repeated in sizeHint, so the two have to change together.
    m_list->setGridSize(QSize(70, 53));
    m_list->setWordWrap(true);
    m_list->setSelectionMode(QAbstractItemView::ExtendedSelection);
    m_list->setFont(QNAppFonts::AppDefaultFont());
    BuildToolbar();
}

QNTemplateCollectionPage::~QNTemplateCollectionPage()
{
    // The elements are not Qt objects and must be freed by hand. The list and its items are
    // children that Qt deletes after this body, and they do not own what their pointers name.
    for (QN::Element* element : m_elements)
        delete element;
    m_elements.clear();
}

QNTemplateCollectionPage::EditorRunner QNTemplateCollectionPage::SetEditorRunner(EditorRunner runner)
{
    // The old runner is moved out before the slot is overwritten, so a caller can put it back
    // afterwards.
    EditorRunner previous = std::move(EditorRunnerSlot());
    EditorRunnerSlot() = std::move(runner);
    return previous;
}

void QNTemplateCollectionPage::BuildToolbar()
{
    m_toolbar = new QToolBar(this);
    ControlId::Set(m_toolbar, ToolbarId);
    m_toolbar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    m_toolbar->setIconSize(QSize(16, 15));
    m_toolbar->setFont(QNAppFonts::AppDefaultFont());
    m_toolbar->setMovable(false);

    // Creates one toolbar action. Its command number is stored as the action's data, which is how
    // ButtonOf finds the button again, and is also captured for the handler.
    auto add = [this](int command, const char* textKey, const char* tipKey) {
        QAction* action = m_toolbar->addAction(ToolIcon(command), textKey ? Label(textKey) : QString());
        action->setData(command);
        // An action with a text but no tip key gets no explicit tooltip, and Qt then shows its
        // text. Delete has neither, so it needs a label of its own.
        if (tipKey)
            action->setToolTip(Label(tipKey));
        else if (!textKey)
            action->setToolTip(Label("UIToolbarDelete"));
        connect(action, &QAction::triggered, this, [this, command] {
            // Exceptions must not travel out of a slot into Qt's event loop, so they are caught
            // around the command.
            Guarded([this, command] {
                switch (command) {
                case ApplyCommand: OnApply(); break;
                case AddCommand: OnAdd(); break;
                case EditCommand: OnEdit(); break;
                case DeleteCommand: OnDelete(); break;
                case CollectionCommand: OnCollection(); break;
                default: break;
                }
            });
        });
        return action;
    };
    QAction* apply = add(ApplyCommand, "UIToolbarApply", nullptr);
    m_toolbar->addSeparator();
    add(AddCommand, "UIToolbarAdd", nullptr);
    add(EditCommand, "UIToolbarEdit", nullptr);
    add(DeleteCommand, nullptr, nullptr);
    m_toolbar->addSeparator();
    QAction* collection = add(CollectionCommand, "UIToolbarCollection", nullptr);

    // The drop-downs are filled each time they open.
    m_applyMenu = new QMenu(this);
    // Collections may have been saved since the menu was last open, so the names are read again
    // and the old entries dropped first.
    connect(m_applyMenu, &QMenu::aboutToShow, this, [this] {
        m_applyMenu->clear();
        for (const MenuEntry& entry : ApplyMenuEntries())
            m_applyMenu->addAction(entry.text)->setData(entry.command);
    });
    connect(m_applyMenu, &QMenu::triggered, this, [this](QAction* action) {
        const int command = action->data().toInt();
        Guarded([this, command] { OnApplyMenu(command); });
    });
    m_collectionMenu = new QMenu(this);
    m_collectionMenu->addAction(Label("UIDialogTemplateElementNew"))->setData(NewCommand);
    m_collectionMenu->addSeparator();
    m_collectionMenu->addAction(Label("UIDialogTemplateElementLoad"))->setData(LoadCommand);
    m_collectionMenu->addAction(Label("UIDialogTemplateElementSave"))->setData(SaveCommand);
    connect(m_collectionMenu, &QMenu::triggered, this, [this](QAction* action) {
        const int command = action->data().toInt();
        Guarded([this, command] { OnCollectionMenu(command); });
    });
    // In this popup mode the main part of the button still triggers its own action while the arrow
    // opens the menu. Apply thus uses the present working set, whereas its menu loads a named
    // collection first.
    for (auto [action, menu] : {std::pair{apply, m_applyMenu}, std::pair{collection, m_collectionMenu}}) {
        if (auto* button = qobject_cast<QToolButton*>(m_toolbar->widgetForAction(action))) {
            button->setMenu(menu);
            button->setPopupMode(QToolButton::MenuButtonPopup);
        }
    }
    // Applying writes the elements to the pictures: off while the catalogue's writes are held
    // (the main window's status bar says why). The working set can still be edited.
    apply->setEnabled(!QNWriteHold::IsHeld());
    // The line above covers the state at creation, this one later changes. With the action as
    // context object, the connection ends when the action is destroyed.
    connect(&QNWriteHold::Instance(), &QNWriteHold::Changed, apply, [apply](bool held) { apply->setEnabled(!held); });
}

QToolButton* QNTemplateCollectionPage::ButtonOf(int command) const
{
    // Separators are actions too and carry no command; their empty data would read as 0, so they
    // are skipped. Null is the answer when no action has the command.
    for (QAction* action : m_toolbar->actions())
        if (!action->isSeparator() && action->data().toInt() == command)
            return qobject_cast<QToolButton*>(m_toolbar->widgetForAction(action));
    return nullptr;
}

void QNTemplateCollectionPage::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int w = width();
    const int h = height();
    // The toolbar at the bottom, as high as its buttons need (30 at the least); the list above.
    const int bar = std::max(30, m_toolbar->sizeHint().height());
    // The list keeps a margin of 5 on its sides. At 300 x 200 with a bar of 30 it gets 290 x 160,
    // and the toolbar starts at y = 170. The lower bound of 0 prevents negative sizes when the
    // page is smaller than the bar.
    m_list->setGeometry(5, 5, std::max(0, w - 10), std::max(0, h - bar - 10));
    m_toolbar->setGeometry(0, std::max(0, h - bar), w, bar);
}

QSize QNTemplateCollectionPage::minimumSizeHint() const
{
    // Uses the same minimum bar height of 30 and the same 10 pixels of margins as resizeEvent. The
    // full toolbar width is asked for so that its buttons fit.
    const QSize bar = m_toolbar->sizeHint();
    return {bar.width(), std::max(30, bar.height()) + 10 + m_list->minimumSizeHint().height()};
}

// Three grid rows of 53 make 159, so with a bar of 30 the preferred height is at least 30 + 10 +
// 159 = 199.
QSize QNTemplateCollectionPage::sizeHint() const
{
    // Room for a few rows of the list's grid.
    return minimumSizeHint().expandedTo(QSize(0, std::max(30, m_toolbar->sizeHint().height()) + 10 + 3 * 53));
}

int QNTemplateCollectionPage::IconIndexOfKind(int kind)
{
    // Indexed by element kind: kind 0 gets icon 4, the person, and kind 4 gets icon 0, the speech
    // bubble, while 1 to 3 keep their number. A kind outside 0 to 4 gives -1.
    static const int indexes[5] = {4, 1, 2, 3, 0};
    return kind >= 0 && kind < 5 ? indexes[kind] : -1;
}

QIcon QNTemplateCollectionPage::KindIcon(int index) { return QIcon(DrawKindIcon(index)); }

QN::Element* QNTemplateCollectionPage::ElementOf(const QListWidgetItem* item)
{
    // Reads back the pointer that AppendItem stored as an integer. An item without that data gives
    // null as well.
    return item ? reinterpret_cast<QN::Element*>(item->data(Qt::UserRole).value<quintptr>()) : nullptr;
}

bool QNTemplateCollectionPage::IsCategoryActive(const QN::Element* element)
{
    XercesDataElementManager& definitions = XercesDataElementManager::Instance();
    FieldDefinition* category = definitions.CategoryByName(element->GetKindName());
    // A kind without a category, or with just the default one, counts as inactive, and its
    // elements are then left out of the list on loading and refreshing.
    return category && category != definitions.DefaultCategory() && category->IsActive();
}

// Only makes the list item. Putting the element into m_elements and checking its category are up
// to the caller.
QListWidgetItem* QNTemplateCollectionPage::AppendItem(QN::Element* element)
{
    const int icon = IconIndexOfKind(element->GetKind());
    auto* item = new QListWidgetItem(KindIcon(icon), QString::fromStdString(element->GetDisplayText()));
    // The pointer is stored as a plain integer of pointer size, so deleting the item never touches
    // the element.
    item->setData(Qt::UserRole, QVariant::fromValue<quintptr>(reinterpret_cast<quintptr>(element)));
    item->setData(IconIndexRole, icon);
    m_list->addItem(item);
    return item;
}

// Walks the rows, so the result is in list order whatever order the user clicked in.
std::vector<QListWidgetItem*> QNTemplateCollectionPage::SelectedItems() const
{
    std::vector<QListWidgetItem*> items;
    for (int row = 0; row < m_list->count(); ++row)
        if (m_list->item(row)->isSelected())
            items.push_back(m_list->item(row));
    return items;
}

void QNTemplateCollectionPage::Guarded(const std::function<void()>& body)
{
    // The program's own exceptions are caught first and get their own report; other standard
    // exceptions are shown with their message. The page is the parent of both prompts.
    try {
        body();
    } catch (const QN::QNException& e) {
        QNPrompt::ReportException(this, e);
    } catch (const std::exception& e) {
        QNPrompt::ReportUnexpected(this, e.what());
    }
}

// Rebuilds the items from the working set, so elements appear or vanish with the state of their
// category. The items are new, so any selection is lost.
void QNTemplateCollectionPage::RefreshList()
{
    m_list->clear();
    for (QN::Element* element : m_elements)
        if (IsCategoryActive(element))
            AppendItem(element);
}

void QNTemplateCollectionPage::ClearElements(bool tellPanels)
{
    // The items go first, so none is left pointing at a freed element. The panels are told last,
    // when the set is already empty.
    m_list->clear();
    for (QN::Element* element : m_elements)
        delete element;
    m_elements.clear();
    if (tellPanels)
        RefreshAllPanels();
}

void QNTemplateCollectionPage::LoadCollection(const std::string& name)
{
    // The former set is dropped before the file is read, so an exception while reading leaves the
    // page empty.
    ClearElements(true);
    std::vector<QN::Element*> read;
    XercesElementFile::Instance().GetCollection(read, name);
    for (QN::Element* element : read) {
        if (!element)
            continue;
        // From here on the page owns the element, whether or not its category lets it show in the
        // list.
        m_elements.push_back(element);
        if (IsCategoryActive(element))
            AppendItem(element);
    }
}

void QNTemplateCollectionPage::SaveCollection(const std::string& name, const std::vector<QN::Element*>& elements)
{
    XercesElementFile& file = XercesElementFile::Instance();
    try {
        // Adding is tried straight away, and an error with code 131 leads to the overwrite
        // question. Any other error goes on to the caller.
        file.AddCollection(elements, name);
    } catch (const QN::QNCoreException& e) {
        if (e.GetCode() != 131)
            throw;
        const QMessageBox::StandardButton answer =
            QNPrompt::Show({this, QMessageBox::Question, Label("UIDialogCaptionConfirmation"),
                            Label("UIDialogElementCollectionConfirmOverwrite"),
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton});
        if (answer != QMessageBox::Yes)
            return;
        // The stored collection is removed before the same name is added again. Any answer other
        // than Yes has returned before this and left it untouched.
        file.RemoveCollection(name);
        file.AddCollection(elements, name);
    }
}

void QNTemplateCollectionPage::OnAdd()
{
    QNAddElementDialog dialog(QN::Element::PersonKind, true, this);
    // Cancelling returns before any element is built, so there is nothing to free.
    if (!dialog.Run())
        return;
    QN::Element* element = dialog.BuildElement();
    if (!element)
        return;
    // The page takes over the built element, which is later freed by OnDelete, ClearElements or
    // the destructor.
    m_elements.push_back(element);
    AppendItem(element);
}

void QNTemplateCollectionPage::OnEdit()
{
    const std::vector<QListWidgetItem*> selected = SelectedItems();
    if (selected.size() != 1) {
        QNPrompt::Error(this, Label(selected.empty() ? "UIDialogElementNotSelected" : "UIDialogElementMultipleSelected"),
                        Label("UIDialogError"));
        return;
    }
    QListWidgetItem* item = selected.front();
    QN::Element* element = ElementOf(item);
    if (!element)
        return;
    // The copy belongs to a picture that is never inserted or saved: nothing of it reaches
    // the catalogue.
    QN::Image holder;
    // Editing works on a copy, so cancelling leaves the template as it was.
    QN::Element* copy = holder.AddOrUpdateElement(*element, nullptr);
    if (!copy)
        return;
    // Being declared after the holder, the dialog is destroyed before it, so the picture it was
    // given outlives it.
    QNElementEditorDialog dialog(&holder, copy, this);
    const bool ok = EditorRunnerSlot() ? EditorRunnerSlot()(dialog) : dialog.exec() == QDialog::Accepted;
    if (!ok)
        return;
    // The edited contents are copied into the existing element instead of replacing the object.
    // The pointers in m_elements and in the list item therefore remain valid, and just the item's
    // text has to be renewed.
    element->Reset();
    element->CopyFrom(*copy);
    item->setText(QString::fromStdString(element->GetDisplayText()));
}

void QNTemplateCollectionPage::OnDelete()
{
    if (SelectedItems().empty())
        return;
    if (!QNPrompt::AskYesNo(this, Label("UITemplateElementConfirmDelete")))
        return;
    // The selection is read anew after each removal, so no pointer to a deleted item is kept. The
    // loop ends when nothing is selected any more.
    for (std::vector<QListWidgetItem*> selected = SelectedItems(); !selected.empty(); selected = SelectedItems()) {
        QListWidgetItem* item = selected.front();
        QN::Element* element = ElementOf(item);
        // takeItem removes the item from the list and hands over its ownership, so it has to be
        // deleted here. The element's pointer was read before, as the item is gone after this
        // line.
        delete m_list->takeItem(m_list->row(item));
        const auto it = std::find(m_elements.begin(), m_elements.end(), element);
        if (it != m_elements.end())
            m_elements.erase(it);
        delete element;
    }
}

void QNTemplateCollectionPage::OnApply()
{
    QNImageTray* tray = QNImageTray::Instance();
    // The hold is checked here as well as on the toolbar action, because OnApplyMenu calls this
    // method directly.
    if (!tray || QNWriteHold::RefuseIfHeld(this))
        return;
    std::vector<QN::Element*> chosen;
    std::vector<QListWidgetItem*> items = SelectedItems();
    // With nothing selected, the whole list is applied. Elements without an item, those hidden by
    // an inactive category, are not included.
    if (items.empty())
        for (int row = 0; row < m_list->count(); ++row)
            items.push_back(m_list->item(row));
    for (QListWidgetItem* item : items)
        if (QN::Element* element = ElementOf(item))
            chosen.push_back(element);
    // Every chosen element reaches every selected picture, or none does.
    AddElementsToImages(tray->SelectedImages(),
                        std::vector<const QN::Element*>(chosen.begin(), chosen.end()));
    RefreshAllPanels();
}

void QNTemplateCollectionPage::OnCollection()
{
    // The flag tells the dialog's two uses apart: false here for choosing a collection to load,
    // true in OnCollectionMenu for naming one to save.
    QNElementCollectionDialog dialog(this, false);
    if (dialog.exec() == QDialog::Accepted)
        LoadCollection(dialog.GetName());
}

void QNTemplateCollectionPage::OnCollectionMenu(int command)
{
    switch (command) {
    case NewCommand:
        if (QNPrompt::Show({this, QMessageBox::Question, Label("UIDialogConfirmation"),
                            Label("UITemplateElementConfirmNew"), QMessageBox::Yes | QMessageBox::No,
                            QMessageBox::NoButton}) == QMessageBox::Yes)
            ClearElements(true);
        break;
    case LoadCommand: OnCollection(); break;
    case SaveCommand: {
        QNElementCollectionDialog dialog(this, true);
        // The whole working set is saved, not just the selection, including elements that have no
        // item in the list.
        if (dialog.exec() == QDialog::Accepted)
            SaveCollection(dialog.GetName(), m_elements);
        break;
    }
    default: break;
    }
}

std::vector<QNTemplateCollectionPage::MenuEntry> QNTemplateCollectionPage::ApplyMenuEntries() const
{
    std::vector<MenuEntry> entries;
    const std::vector<std::string> names = XercesElementFile::Instance().GetCollectionNames();
    // A collection's command number is the first one plus its position, so the third name gets
    // FirstCollectionCommand + 2. OnApplyMenu turns the number back into the position.
    for (size_t i = 0; i < names.size(); ++i)
        entries.push_back({FirstCollectionCommand + static_cast<int>(i), QString::fromStdString(names[i])});
    if (entries.empty())
        entries.push_back({NoCollectionCommand, Label("UIDialogTemplateElementCollectionsNone")});
    return entries;
}

void QNTemplateCollectionPage::OnApplyMenu(int command)
{
    // A smaller number names no collection, and the difference below would be negative and wrap to
    // a huge index.
    if (command < FirstCollectionCommand)
        return;
    // The names are read again rather than kept from the menu, so the position is checked against
    // the present count.
    const std::vector<std::string> names = XercesElementFile::Instance().GetCollectionNames();
    const size_t index = static_cast<size_t>(command - FirstCollectionCommand);
    if (index >= names.size())
        return;
    // Loading replaces the working set with new, unselected items, so OnApply finds no selection
    // and applies every listed element of the collection.
    LoadCollection(names[index]);
    OnApply();
}
