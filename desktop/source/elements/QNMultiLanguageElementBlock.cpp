/*
 * Handles what element blocks share around their texts: choosing, adding and removing a content
 * language, saving and reverting, and deleting the element. LoadLanguages fills the choice from
 * the element and ends in ShowLanguage; the derived blocks extend ShowLanguage and StoreLanguage
 * to move texts between element and controls. m_currentLanguage names the language whose texts are
 * shown, so it may change only after pending edits have been stored or dropped. Questions and
 * messages run a loop in which the block can be destroyed, so the code asks the modal scope before
 * it goes on with its members.
 */
#include "elements/QNMultiLanguageElementBlock.h"

#include "model/elements/CommentElement.h"
#include "model/elements/Element.h"
#include "model/elements/EventElement.h"
#include "model/definitions/FieldDefinition.h"
#include "core/Image.h"
#include "model/definitions/LanguageDefinition.h"
#include "model/elements/LocationElement.h"
#include "model/elements/OtherElement.h"
#include "model/elements/PersonElement.h"
#include "model/exceptions/QNException.h"
#include "model/elements/SeenUnseenElement.h"
#include "xml/XercesConfigurationFile.h"
#include "xml/XercesDataElementManager.h"
#include "xml/XercesLabelFile.h"
#include "controls/ControlId.h"
#include "files/ImageFileHelpers.h"
#include "text/LabelFormatter.h"
#include "tray/QNImageTray.h"
#include "metadata/QNBlockTree.h"
#include "metadata/QNBlockModalScope.h"
#include "metadata/QNMetadataView.h"
#include "system/QNPrompt.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>

namespace {

QString Label(const char* key) { return LabelText(XercesLabelFile::Instance().GetLabel(key)); }

// Stays null until an elements block has been made, which is why DeleteElement tests it before the
// call.
QNMultiLanguageElementBlock::OwnerCaptionUpdate g_ownerCaptionUpdate = nullptr;

// The tree labels element items with their element's display text, uncut: the tree elides
// it only when its pane has no room for it.
QString ElementItemText(QNMetadataBlock* block)
{
    // The tree may pass a block of another class; the cast then gives null and the block's caption
    // is used.
    auto* owner = dynamic_cast<QNMultiLanguageElementBlock*>(block);
    const Element* element = owner ? owner->GetElement() : nullptr;
    if (!element)
        return block ? block->GetCaption() : QString();
    const LanguageDefinition* language = element->GetDisplayLanguage();
    std::string text;
    // A person is tested first so that the name comes before the seen text: with an empty name and
    // "man in a hat" as seen, the item reads "man in a hat".
    if (const auto* person = dynamic_cast<const PersonElement*>(element)) {
        text = person->GetName(language);
        if (text.empty())
            text = person->GetSeen(language);
    } else if (const auto* seen = dynamic_cast<const QN::SeenUnseenElement*>(element)) {
        text = seen->GetSeen(language);
    } else if (const auto* comment = dynamic_cast<const CommentElement*>(element)) {
        text = comment->GetCommentText(language);
    }
    // Without a text of its own the element shows what its display text shows (its kind).
    if (text.empty())
        return QString::fromStdString(element->GetDisplayText());
    // A tree item is one line, while the texts come from multi-line edits and may hold breaks.
    return QString::fromStdString(element->RemoveLineBreaks(text));
}

QString CaptionOf(const Element* element)
{
    return element ? QString::fromStdString(element->GetDisplayText()) : QString();
}

LanguageDefinition* LanguageOf(const QComboBox* combo, int index)
{
    // Covers the index -1 that Qt gives for a combobox without a selection.
    if (!combo || index < 0 || index >= combo->count())
        return nullptr;
    // The item data holds the pointer as a number, so items have to be added with ItemPointerData,
    // as AddSorted does.
    return reinterpret_cast<LanguageDefinition*>(combo->itemData(index).value<quintptr>());
}

// The choice is a sorted list: the item goes where its text belongs (case ignored, as a
// sorted list box compares).
void AddSorted(QComboBox* combo, const QString& text, LanguageDefinition* language)
{
    // Walks past the items that sort before or equal to the text, so equal labels keep the order
    // they were added in. Adding "english" to "Dutch", "French" passes Dutch, stops at French and
    // inserts at 1. The list has to be sorted already, which holds because LoadLanguages starts
    // from an empty one.
    int at = 0;
    while (at < combo->count() &&
           QString::localeAwareCompare(combo->itemText(at).toCaseFolded(), text.toCaseFolded()) <= 0)
        ++at;
    combo->insertItem(at, text, ItemPointerData(language));
}

} // namespace

// The number of active languages is read once here. Creation, loading and layout all go by this
// number, so they agree on whether there is a choice of languages.
QNMultiLanguageElementBlock::QNMultiLanguageElementBlock(Image* image, Element* element,
                                                         QNElementsBlock* owner, int fullHeight,
                                                         bool headerButtons, QWidget* parent)
    : QNMetadataBlock(fullHeight, CaptionOf(element), headerButtons, parent),
      m_languageCount(XercesDataElementManager::Instance().ActiveLanguageCount()),
      m_owner(owner),
      m_image(image),
      m_element(element)
{
    // Set again by each block that is made, always to the same function, so the order in which
    // blocks are made does not matter.
    QNBlockTree::SetElementTextFunction(&ElementItemText);
    SetCaptionRightMargin(CaptionRightMargin);
    FieldDefinition* category =
        element ? XercesDataElementManager::Instance().CategoryByName(element->GetKindName()) : nullptr;
    // Decides for the block's controls: with all fields hidden only a notice is created, and
    // loading, saving and reverting return at once.
    SetAllFieldsHidden(AreAllFieldsHidden(category));
}

QNMultiLanguageElementBlock::~QNMultiLanguageElementBlock() = default;

void QNMultiLanguageElementBlock::SetOwnerCaptionUpdate(OwnerCaptionUpdate update)
{
    g_ownerCaptionUpdate = update;
}

void QNMultiLanguageElementBlock::RefreshCaption()
{
    // The caption is built from the element, so this has to run after the element has changed. The
    // tree then asks ElementItemText for its labels again.
    SetCaption(CaptionOf(m_element));
    if (QNBlockTree* tree = QNBlockTree::Instance())
        tree->RelabelElementItems();
}

void QNMultiLanguageElementBlock::LoadLanguages()
{
    if (IsAllFieldsHidden() || !m_element)
        return;
    XercesDataElementManager& definitions = XercesDataElementManager::Instance();
    const std::vector<LanguageDefinition*> languages = m_element->GetLanguages();
    // With several active languages the element's own languages are offered; with one, that active
    // language is shown whatever the element holds.
    if (m_languageCount > 1) {
        // A first value that stands when there is no choice control or nothing gets selected in
        // it.
        m_currentLanguage = languages.empty() ? nullptr : languages.front();
        if (m_languageChoice) {
            // Clearing, filling and selecting change the current item several times; none of that
            // may look like a choice of the user.
            m_languageChoice->blockSignals(true);
            m_languageChoice->clear();
            for (LanguageDefinition* language : languages)
                if (language)
                    AddSorted(m_languageChoice, QString::fromStdString(language->GetLabelText()),
                              language);
            if (m_addLanguage)
                m_addLanguage->setEnabled(!m_element->HasAllLanguages(definitions.ActiveLanguages()));
            // With a single language left the button is off, so an element cannot lose its last
            // language through it.
            if (m_deleteLanguage)
                m_deleteLanguage->setEnabled(languages.size() != 1);
            // The language of the configured locale is preferred. What the choice really shows
            // afterwards decides m_currentLanguage, so the two agree even if the element lacks the
            // preferred language.
            LanguageDefinition* preferred = definitions.LanguageByLocale(
                XercesConfigurationFile::Instance().GetString("DefaultLocale"));
            SelectComboItemByData(m_languageChoice, ItemPointerData(preferred), true);
            m_languageChoice->blockSignals(false);
            if (LanguageDefinition* selected =
                    LanguageOf(m_languageChoice, m_languageChoice->currentIndex()))
                m_currentLanguage = selected;
        }
        // Without a choice (the element's language field hidden) the read-only name tells
        // which language is shown.
        if (m_languageName)
            m_languageName->setText(
                m_currentLanguage ? QString::fromStdString(m_currentLanguage->GetLabelText()) : QString());
    } else {
        const std::vector<LanguageDefinition*>& active = definitions.ActiveLanguages();
        m_currentLanguage = active.empty() ? nullptr : active.front();
        if (m_languageName)
            m_languageName->setText(
                m_currentLanguage ? QString::fromStdString(m_currentLanguage->GetLabelText()) : QString());
    }
    // Comes last, when m_currentLanguage is final, because the derived blocks fill their fields
    // for the language passed here.
    ShowLanguage(m_currentLanguage);
}

void QNMultiLanguageElementBlock::ShowLanguage(LanguageDefinition* language)
{
    m_currentLanguage = language;
    // Also brings the choice in line when the language was changed by code. The signals are held
    // back so that this does not count as a new choice.
    if (m_languageCount >= 2 && m_languageChoice) {
        m_languageChoice->blockSignals(true);
        SelectComboItemByData(m_languageChoice, ItemPointerData(language), true);
        m_languageChoice->blockSignals(false);
    }
}

// Returns the top for the fields that follow. Exactly one of the choice and the read-only name is
// created, unless all fields are hidden or there is no window; the pointers of controls not made
// stay null, and later code tests for that.
int QNMultiLanguageElementBlock::CreateLanguageControls(int top, bool languageFieldShown)
{
    QWidget* window = Window();
    if (!window)
        return top;
    const QFont font = DefaultFont();
    if (IsAllFieldsHidden()) {
        m_allHiddenNotice = new QLabel(Label("UIBlockFieldAllHidden"), window);
        ControlId::Set(m_allHiddenNotice, StaticId);
        m_allHiddenNotice->setGeometry(LabelRect(top + 40, 40, 300, RowHeight()));
        m_allHiddenNotice->setFont(font);
        m_allHiddenNotice->show();
        // Room for the notice, which stands 40 below top, so the caller goes on below it.
        return top + 65;
    }
    // A block without header buttons, as in the element editor dialog, gets neither Save and
    // Revert nor Delete.
    if (HasHeaderButtons()) {
        CreateButtons(false);
        m_deleteElement = MakeButton(DeleteButtonId, "UIBlockDelete", QPoint(210, 6));
        m_deleteElement->setToolTip(OnToolTipText(m_deleteElement));
        // Queued: the button's window goes away in DeleteElement.
        connect(m_deleteElement, &QPushButton::clicked, this, [this] { DeleteElement(); },
                Qt::QueuedConnection);
    }
    m_languageLabel = new QLabel(Label("UIBlockLanguage"), window);
    ControlId::Set(m_languageLabel, StaticId);
    m_languageLabel->setFont(font);
    m_languageLabel->setGeometry(10, top, std::max(180, NeededWidth(m_languageLabel)), TextHeight());
    m_languageLabel->show();
    // The choice (or the name) below the label.
    const int below = top + TextHeight();

    if (languageFieldShown && m_languageCount > 1) {
        m_languageChoice = new QComboBox(window);
        ControlId::Set(m_languageChoice, LanguageChoiceId);
        m_languageChoice->setFont(font);
        m_languageChoice->setGeometry(10, below, 180, RowHeight());
        m_languageChoice->setFocusPolicy(Qt::StrongFocus);
        m_languageChoice->setMaxVisibleItems(5);
        m_languageChoice->setToolTip(OnToolTipText(m_languageChoice));
        m_languageChoice->show();
        // Qt sends activated for a choice of the user, not for setCurrentIndex, so selecting a
        // language by code does not lead to the save question.
        connect(m_languageChoice, qOverload<int>(&QComboBox::activated), this,
                [this](int) { OnLanguageChange(); });
        m_addLanguage = MakeButton(AddLanguageId, "UIBlockAddLanguage", QPoint(195, below));
        m_deleteLanguage = MakeButton(DeleteLanguageId, "UIBlockDeleteLanguage", QPoint(250, below));
        m_addLanguage->setToolTip(OnToolTipText(m_addLanguage));
        m_deleteLanguage->setToolTip(OnToolTipText(m_deleteLanguage));
        connect(m_addLanguage, &QPushButton::clicked, this, [this] { AddLanguage(); });
        connect(m_deleteLanguage, &QPushButton::clicked, this, [this] { RemoveLanguage(); });
    } else {
        m_languageName = new QLineEdit(window);
        m_languageName->setReadOnly(true);
        m_languageName->setFrame(true);
        m_languageName->setFont(font);
        m_languageName->setGeometry(10, below, 180, RowHeight());
        m_languageName->setFocusPolicy(Qt::TabFocus);
        m_languageName->setToolTip(OnToolTipText(m_languageName));
        m_languageName->show();
    }
    // As high as the language buttons (22 at the classic sizes), with or without them.
    const int rowHeight = std::max(RowHeight() + 2, m_addLanguage ? m_addLanguage->height() : 0);
    // With a row height of 20 and buttons 22 high the row is 22, and the fields start 30 below
    // this line's top. The extra 2 keep that start the same when no buttons are made.
    return below + rowHeight + 8;
}

QPushButton* QNMultiLanguageElementBlock::MakeButton(int id, const char* labelKey, const QPoint& at)
{
    auto* button = new QPushButton(Label(labelKey), Window());
    ControlId::Set(button, id);
    button->setFont(DefaultFont());
    button->setGeometry(QRect(at, ButtonSize(button)));
    button->setFocusPolicy(Qt::StrongFocus);
    // In a dialog Qt lets an auto-default button answer the Enter key; here that could add or
    // delete a language by accident.
    button->setAutoDefault(false);
    button->show();
    return button;
}

void QNMultiLanguageElementBlock::LayoutFields(int, int cx, int)
{
    // The width has to be set before the rest, since the placing below reads it back through
    // GetWidth.
    SetWidth(cx);
    StretchCaption();
    if (IsAllFieldsHidden()) {
        PlaceNotice(m_allHiddenNotice, 40);
        return;
    }
    if (HasHeaderButtons())
        PlaceButtons();
    if (m_languageLabel)
        RequireWidth(m_languageLabel->x() + NeededWidth(m_languageLabel) + 10);
    // While read-only the buttons are not shown, so the placing that makes room for them is
    // skipped.
    if (!IsEditable())
        return;
    const int width = GetWidth();
    if (HasHeaderButtons())
        PlaceHeaderButton(m_deleteElement);
    if (m_languageCount > 1) {
        // Right to left: Delete language 10 from the edge, Add language 5 left of it, the
        // choice up to 7 left of Add (width - 60, width - 115 and width - 122 in the classic
        // sizes).
        int right = width - 10;
        int buttons = 10;
        // Two buttons 50 wide in a block 300 wide: Delete starts at 240, right becomes 235, Add
        // starts at 185, right becomes 180, and the choice ends at 178. buttons grows from 10 to
        // 120, the room taken to the right of the choice. A button that was not made takes no
        // room.
        for (QPushButton* button : {m_deleteLanguage, m_addLanguage}) {
            if (!button)
                continue;
            const QSize size = ButtonSize(button);
            button->setGeometry(right - size.width(), button->y(), size.width(), size.height());
            right -= size.width() + 5;
            buttons += size.width() + 5;
        }
        if (m_languageChoice) {
            const QRect r = m_languageChoice->geometry();
            // The lower bound of 0 keeps a very narrow block from giving the control a negative
            // width.
            m_languageChoice->setGeometry(r.left(), r.top(), std::max(0, right - 2 - r.left()), r.height());
            // Asks for the left edge, the choice's own need, the gap of 2 and the buttons: with
            // 120 for the buttons and a left edge of 10, that is the need plus 132.
            RequireWidth(r.left() + NeededWidth(m_languageChoice) + 2 + buttons);
        }
    }
    // The read-only name stands where there is no choice (one active language, or the
    // element's language field hidden).
    if (m_languageName) {
        const QRect r = m_languageName->geometry();
        m_languageName->setGeometry(r.left(), r.top(), std::max(0, width - 10 - r.left()), r.height());
        RequireWidth(r.left() + NeededWidth(m_languageName) + 10);
    }
}

// The type has no meaning in the layout here, so 0 is passed; the call is virtual and reaches the
// layout of the derived block.
void QNMultiLanguageElementBlock::OnSize(int cx, int cy) { LayoutFields(0, cx, cy); }

void QNMultiLanguageElementBlock::OnLanguageChange()
{
    if (m_languageCount <= 1 || !m_languageChoice)
        return;
    // Kept in a local because dropping the edits shows the old language again, which also sets the
    // choice back to it.
    LanguageDefinition* chosen = LanguageOf(m_languageChoice, m_languageChoice->currentIndex());
    if (chosen == m_currentLanguage)
        return;
    // m_currentLanguage still names the old language here, so a Yes stores the edits under the
    // language they were typed for. False means the block is gone, and nothing of it may be used
    // any more.
    if (!ResolveEditsOfShownLanguage())
        return;
    m_currentLanguage = chosen;
    ShowLanguage(m_currentLanguage);
}

// Asks whether to keep the edits and returns true for either answer, as both leave none pending
// for the shown language. False is returned only when the block was destroyed during the question.
bool QNMultiLanguageElementBlock::ResolveEditsOfShownLanguage()
{
    if (IsUnchanged())
        return true;
    QMessageBox::StandardButton answer = QMessageBox::No;
    {
        QNBlockModalScope scope(this);
        answer = QNPrompt::Show({Window(), QMessageBox::Question, QString(),
                                 Label("UIBlockElementConfirmSaveChanges"),
                                 QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton});
        if (scope.Gone())
            return false;
    }
    if (answer == QMessageBox::Yes) {
        StoreLanguage(m_currentLanguage);
        // Stored as a Save stores, though Save and Revert keep their state.
        PostToParent(QNBlockEvent::BlockSaved);
        RefreshCaption();
    } else {
        // The fields are filled from the element again, so the edits do not carry over to the
        // language shown next.
        RevertChanges();
        EnableButtons(false);
    }
    return true;
}

void QNMultiLanguageElementBlock::RemoveLanguage()
{
    if (m_languageCount <= 1 || !m_element || !m_currentLanguage)
        return;
    const QString text =
        LabelFormatter::Format(Label("UIBlockElementLanguageRemove"),
                               {QString::fromStdString(m_currentLanguage->GetLabelText())});
    {
        QNBlockModalScope scope(this);
        const QMessageBox::StandardButton answer =
            QNPrompt::Show({Window(), QMessageBox::Warning, QString(), text,
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton});
        if (scope.Gone() || answer != QMessageBox::Yes)
            return;
    }
    // Tested again because events handled during the question may have changed both members.
    if (!m_element || !m_currentLanguage)
        return;
    try {
        // Done before anything on screen changes, so that a refusal leaves the block as it was.
        m_element->RemoveLanguage(m_currentLanguage);
    } catch (const QN::QNException& e) {
        // The catalogue refused: the language stays shown as it is.
        QNBlockModalScope scope(this);
        QNPrompt::ReportException(Window(), e);
        return;
    }
    // Drops pending edits while the removed language is still the current one; LoadLanguages then
    // picks a language from those left. The other order would leave edits that could be stored
    // under the wrong language.
    RevertChanges();
    LoadLanguages();
    RefreshCaption();
}

void QNMultiLanguageElementBlock::DeleteElement()
{
    // The pictures asked about: the selection when the question was put.
    std::vector<Image*> images;
    // Taken before the question, so a selection that changes meanwhile does not change which
    // pictures are asked.
    if (QNImageTray* tray = QNImageTray::Instance())
        images = tray->SelectedImages();
    {
        QNBlockModalScope scope(this);
        const QMessageBox::StandardButton answer =
            QNPrompt::Show({Window(), QMessageBox::Warning, QString(),
                            Label("UIBlockMultiLanguageElementConfirmDelete"),
                            QMessageBox::Yes | QMessageBox::No, QMessageBox::NoButton});
        if (scope.Gone() || answer != QMessageBox::Yes)
            return;
    }
    if (!m_element)
        return;
    // Leaves no pending change behind, so nothing later tries to store texts into the deleted
    // element.
    RevertChanges();
    // The element belongs to one picture (the block's), which deletes it: that picture comes
    // last, after the others of the selection (which hold nothing of it) were asked.
    Element* element = m_element;
    // The block's own picture is taken out here and put at the end below, so it is asked once.
    // With A, B and C selected and B the block's picture, the order becomes A, C, B.
    images.erase(std::remove(images.begin(), images.end(), m_image), images.end());
    const auto owns = [element](Image* image) {
        const std::vector<Element*> all = image ? image->GetAllElements() : std::vector<Element*>();
        return std::find(all.begin(), all.end(), element) != all.end();
    };
    // Other pictures that do list the element move behind those that do not, and otherwise the
    // order is kept. The element is passed to calls after the first, so its owner has to come
    // late.
    std::stable_partition(images.begin(), images.end(), [&owns](Image* i) { return !owns(i); });
    if (m_image)
        images.push_back(m_image);
    try {
        for (Image* image : images)
            if (image)
                image->RemoveElement(element);
    } catch (const QN::QNException& e) {
        // The catalogue refused: the block stays with its element.
        QNBlockModalScope scope(this);
        QNPrompt::ReportException(Window(), e);
        return;
    }
    // From here on the element must not be touched: LoadLanguages, RemoveLanguage and
    // RefreshCaption all test for this null.
    m_element = nullptr;
    // View and tree let go of the block before its window is destroyed, so neither keeps an entry
    // for a block on its way out.
    if (QNMetadataView* view = QNMetadataView::Instance())
        view->RemoveBlock(this);
    if (QNBlockTree* tree = QNBlockTree::Instance())
        tree->RemoveItemOfBlock(this);
    DestroyWindow();
    // The owning elements block installed the update when it was made.
    if (m_owner && g_ownerCaptionUpdate)
        g_ownerCaptionUpdate(m_owner);
    // Later, once the event that got here has returned.
    deleteLater();
}

bool QNMultiLanguageElementBlock::IsUnchanged() { return !HasModifications(); }

void QNMultiLanguageElementBlock::SaveAndNotify()
{
    if (IsAllFieldsHidden())
        return;
    // Virtual, so a derived block that saves in another way is still reached from here.
    SaveChanges();
}

void QNMultiLanguageElementBlock::SaveChanges()
{
    // The order matters: the element has to hold the texts before the parent is told, and the
    // caption is built from the stored texts.
    StoreLanguage(m_currentLanguage);
    EnableButtons(false);
    // The block's Save, the explorer's save all (Ctrl+S, Edit > Save) and the save question
    // all end here: the parent is told, and the explorer stores the picture at once, so that
    // what went grey is in the catalogue. The element editor dialog ignores the notice.
    PostToParent(QNBlockEvent::BlockSaved);
    RefreshCaption();
}

void QNMultiLanguageElementBlock::RevertAndNotify()
{
    if (IsAllFieldsHidden())
        return;
    // Fills the fields from the element, which overwrites the edits. The map is cleared after
    // that, so a mark set during the filling goes as well.
    ShowLanguage(m_currentLanguage);
    EnableButtons(false);
    ClearModifiedMap();
    PostToParent(QNBlockEvent::BlockReverted);
}

// The parent is told here too, so removing a language or deleting the element also posts the
// reverted notice.
void QNMultiLanguageElementBlock::RevertChanges() { RevertAndNotify(); }

void QNMultiLanguageElementBlock::ApplyEditable()
{
    // Blocks without header buttons return here, so their language buttons keep their visibility
    // whatever the editable state.
    if (!HasHeaderButtons() || IsAllFieldsHidden())
        return;
    const bool editable = IsEditable();
    ShowButtons(editable);
    if (m_deleteElement)
        m_deleteElement->setVisible(editable);
    if (m_languageCount > 1) {
        if (m_addLanguage)
            m_addLanguage->setVisible(editable);
        if (m_deleteLanguage)
            m_deleteLanguage->setVisible(editable);
    }
}

void QNMultiLanguageElementBlock::OnDestroy()
{
    // The controls go with the window. The null pointers keep later layout and tooltip calls from
    // reaching them, and CreateLanguageControls sets them anew.
    m_addLanguage = nullptr;
    m_deleteLanguage = nullptr;
    m_deleteElement = nullptr;
    m_languageName = nullptr;
    m_languageChoice = nullptr;
    m_languageLabel = nullptr;
    m_allHiddenNotice = nullptr;
    QNMetadataBlock::OnDestroy();
}

QString QNMultiLanguageElementBlock::OnToolTipText(QWidget* tool)
{
    // Has to come first: some of the members below are null, such as the name when there is a
    // choice, and would match a null tool.
    if (!tool)
        return QString();
    if (tool == m_deleteElement)
        return Label("UIToolTipElementDelete");
    if (tool == m_languageChoice || tool == m_languageName)
        return Label("UIToolTipElementLanguage");
    if (tool == m_addLanguage)
        return Label("UIToolTipElementAddLanguage");
    if (tool == m_deleteLanguage)
        return Label("UIToolTipElementDeleteLanguage");
    return QNMetadataBlock::OnToolTipText(tool);
}
