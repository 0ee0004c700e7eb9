/*
 * Gives the metadata explorer's editing blocks their window, header, layout arithmetic and
 * conflict markers. CreateInParent makes a window that calls back into the block for painting,
 * resizing, menus and reloads; the two hold raw pointers to each other, so whichever goes first
 * must cut the link. A resize runs LayOut, which resets the running width totals before OnSize and
 * the placing helpers add to them. Edits pass through FieldChanged to the modified map, the header
 * buttons and a queued event to the parent, while collapsing sends its event directly. Modified
 * marks, pictures and the collapsed state live in the block and outlast the window.
 */
#include "metadata/QNMetadataBlock.h"

#include "core/Image.h"

#include "model/definitions/FieldDefinition.h"
#include "xml/XercesDataElementManager.h"
#include "xml/XercesLabelFile.h"
#include "controls/ControlId.h"
#include "text/LabelFormatter.h"
#include "controls/QNAppFonts.h"
#include "controls/QNIconButton.h"
#include "metadata/QNBlockModalScope.h"
#include "metadata/QNMetadataView.h"

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QCoreApplication>
#include <QComboBox>
#include <QFontMetrics>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPalette>
#include <QStyle>
#include <QStyleOptionFrame>

#include <algorithm>

// ---------------------------------------------------------------------------------------------
// Block events

QEvent::Type QNBlockEvent::EventType()
{
    // Registered once, on the first call; a second registration would give a different number and
    // MessageOf would no longer recognise earlier events.
    static const QEvent::Type type = static_cast<QEvent::Type>(QEvent::registerEventType());
    return type;
}

void QNBlockEvent::Post(QObject* target, Message message)
{
    // The event must be on the heap, because the Qt event queue takes ownership and deletes it
    // after delivery.
    if (target)
        QCoreApplication::postEvent(target, new QNBlockEvent(message));
}

void QNBlockEvent::Send(QObject* target, Message message)
{
    if (target) {
        // A sent event is handled before sendEvent returns and stays the caller's, so the stack is
        // enough.
        QNBlockEvent event(message);
        QCoreApplication::sendEvent(target, &event);
    }
}

int QNBlockEvent::MessageOf(const QEvent* event)
{
    // The type check has to come before the static_cast. Answering 0 is unambiguous because the
    // Message values start at 2.
    if (!event || event->type() != EventType())
        return 0;
    return static_cast<const QNBlockEvent*>(event)->GetMessage();
}

// ---------------------------------------------------------------------------------------------
// The window of a block: forwards what happens to it to the block object.

class QNMetadataBlockWindow : public QWidget {
public:
    QNMetadataBlockWindow(QNMetadataBlock* block, QWidget* parent) : QWidget(parent), m_block(block)
    {
        // Qt does not erase the background first with this attribute, so paintEvent must cover the
        // whole window. DrawBackground does so with its fillRect, and an override has to do the
        // same.
        setAttribute(Qt::WA_OpaquePaintEvent);
        setFocusPolicy(Qt::ClickFocus);
    }
    ~QNMetadataBlockWindow() override
    {
        // Deleted by its parent (the view went away) rather than by DestroyWindow.
        if (m_block && m_block->m_window == this) {
            // The child controls are deleted later, in the QWidget destructor, so OnDestroy can
            // still reach them here. Clearing m_window afterwards keeps the block from deleting
            // this window a second time.
            m_block->OnDestroy();
            m_block->m_window = nullptr;
        }
    }
    // Cuts the link to the block: nothing is forwarded any more and the destructor skips
    // OnDestroy. The block calls it before it deletes the window itself.
    void Detach() { m_block = nullptr; }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        if (m_block)
            m_block->DrawBackground(painter);
    }
    void resizeEvent(QResizeEvent* event) override
    {
        QWidget::resizeEvent(event);
        if (m_block)
            m_block->LayOut(width(), height());
    }
    void contextMenuEvent(QContextMenuEvent* event) override
    {
        if (!m_block)
            return;
        QPoint pos = event->globalPos();
        // A menu opened from the keyboard has no meaningful mouse position, so it appears at the
        // block's top left corner.
        if (event->reason() == QContextMenuEvent::Keyboard)
            pos = mapToGlobal(QPoint(0, 0));
        m_block->ShowContextMenu(pos);
    }
    void mousePressEvent(QMouseEvent* event) override
    {
        setFocus(Qt::MouseFocusReason);
        QWidget::mousePressEvent(event);
    }
    bool event(QEvent* event) override
    {
        if (m_block) {
            if (QNBlockEvent::MessageOf(event) == QNBlockEvent::BlockReload) {
                m_block->OnReload();
                return true;
            }
            if (event->type() == QEvent::ToolTip) {
                // Tooltips of the block's own buttons come through here.
            }
            // The block sees events before QWidget does, paint and resize included. An override
            // that answers true for one of those keeps paintEvent or resizeEvent from running.
            if (m_block->OnWindowEvent(event))
                return true;
        }
        return QWidget::event(event);
    }

private:
    QNMetadataBlock* m_block;
};

// ---------------------------------------------------------------------------------------------

namespace {

// Holds the one chooser shared by all blocks. It is empty until SetMenuChooser fills it, and
// ShowContextMenu then opens a real menu.
QNMetadataBlock::MenuChooser& MenuChooserSlot()
{
    static QNMetadataBlock::MenuChooser chooser;
    return chooser;
}

QString Label(const char* key) { return LabelText(XercesLabelFile::Instance().GetLabel(key)); }

} // namespace

// No window is made here. The caption starts at 40 with header buttons because the collapse button
// takes 10 to 32; without them it starts at 10.
QNMetadataBlock::QNMetadataBlock(int fullHeight, const QString& caption, bool headerButtons,
                                 QWidget* parent)
    : m_captionLeft(headerButtons ? 40 : 10),
      m_headerButtons(headerButtons),
      m_caption(caption),
      m_fullHeight(fullHeight),
      m_parent(parent ? parent : static_cast<QWidget*>(QNMetadataView::Instance()))
{
}

QNMetadataBlock::~QNMetadataBlock()
{
    if (m_window) {
        auto* window = static_cast<QNMetadataBlockWindow*>(m_window);
        // Detached first, because the derived part of the block is already destroyed here and
        // OnDestroy could no longer reach its override. A block that needs its OnDestroy must have
        // DestroyWindow called before it is deleted.
        window->Detach();
        m_window = nullptr;
        delete window;
    }
}

// Looks only at whether the map has entries, not at their values, so nothing may be inserted for a
// field that was not edited.
bool QNMetadataBlock::IsUnchanged() { return m_modified.empty(); }

int QNMetadataBlock::CreateFields(int) { return -1; }

void QNMetadataBlock::ShareImages(SharedImages images, SharedIds ids)
{
    // A null list becomes an empty one, so m_images is set from here on. It is assigned before the
    // ids because the next line compares against its size.
    m_images = images ? std::move(images) : std::make_shared<const std::vector<Image*>>();
    // Ids are kept only when there is one for each picture. Two ids for three pictures are
    // dropped, and GetSharedImageIds reads them from the pictures instead.
    m_imageIds = ids && ids->size() == m_images->size() ? std::move(ids) : nullptr;
}

const std::vector<Image*>& QNMetadataBlock::GetImages() const
{
    // A static, so that the returned reference stays valid when no pictures were ever set.
    static const std::vector<Image*> none;
    return m_images ? *m_images : none;
}

const QNMetadataBlock::SharedIds& QNMetadataBlock::GetSharedImageIds()
{
    // Reads the ids once and keeps them until ShareImages sets another selection. A null picture
    // gets -1, which keeps every position in step with the picture list.
    if (!m_imageIds) {
        const std::vector<Image*>& images = GetImages();
        std::vector<long> ids;
        ids.reserve(images.size());
        for (const Image* image : images)
            ids.push_back(image ? image->GetImageId() : -1);
        m_imageIds = std::make_shared<const std::vector<long>>(std::move(ids));
    }
    return m_imageIds;
}

bool QNMetadataBlock::ShowsImages(const SharedImages& images) const
{
    // Blocks sharing a selection hold the same pointer, which saves comparing a long list.
    // Otherwise the picture pointers are compared in order, so the same pictures in another order
    // do not match.
    if (m_images == images)
        return true;
    return images && GetImages() == *images;
}

void QNMetadataBlock::CreateButtons(bool enabled)
{
    if (!m_headerButtons || !m_window)
        return;
    auto make = [this](int id, int iconId, const QRect& r) {
        auto* button = new QNIconButton(m_window);
        ControlId::Set(button, id);
        button->SetIconImages(BlockIcon(iconId), QNIconButton::NoNormalIcon);
        button->setGeometry(r);
        button->setFocusPolicy(Qt::TabFocus);
        button->show();
        return button;
    };
    // A repeated call replaces the buttons instead of stacking a second pair on top. Deleting a
    // null pointer does nothing.
    delete m_saveButton;
    delete m_revertButton;
    // The second corner of a QRect is inclusive: from (240, 6) to (255, 21) gives 16 by 16 pixels.
    // PlaceButtons later moves the buttons to the right edge and makes them 22 by 22.
    m_saveButton = make(SaveButtonId, 300, QRect(QPoint(240, 6), QPoint(256, 22) - QPoint(1, 1)));
    m_revertButton = make(RevertButtonId, 301, QRect(QPoint(361, 6), QPoint(377, 22) - QPoint(1, 1)));
    connect(m_saveButton, &QPushButton::clicked, this, [this] { OnSaveButton(); });
    connect(m_revertButton, &QPushButton::clicked, this, [this] { OnRevertButton(); });
    // OnToolTipText compares its argument with the member pointers, so both must be assigned
    // before it is asked.
    m_saveButton->setToolTip(OnToolTipText(m_saveButton));
    m_revertButton->setToolTip(OnToolTipText(m_revertButton));
    EnableButtons(enabled);
}

void QNMetadataBlock::PlaceButtons()
{
    if (!m_headerButtons)
        return;
    // Save ends at width - 37 and Revert starts 5 pixels further on, ending 10 from the edge.
    if (m_saveButton)
        m_saveButton->setGeometry(m_width - 59, m_saveButton->y(), 22, 22);
    if (m_revertButton)
        m_revertButton->setGeometry(m_width - 32, m_revertButton->y(), 22, 22);
    // isVisibleTo ignores whether the window itself is shown yet, so a layout made before the
    // first show reserves the same room. Hidden buttons reserve none.
    if (m_saveButton && m_saveButton->isVisibleTo(m_window))
        m_headerRight = std::max(m_headerRight, 59);
}

void QNMetadataBlock::StretchCaption()
{
    if (!m_captionStatic)
        return;
    const QRect r = m_captionStatic->geometry();
    // With a width of 400, a margin of 20 and the caption at 40, the caption becomes 340 wide. The
    // lower bound keeps a very narrow block from producing a negative width.
    m_captionStatic->setGeometry(r.left(), r.top(),
                                 std::max(0, m_width - m_captionRightMargin - r.left()), r.height());
}

void QNMetadataBlock::FitCaption()
{
    if (!m_captionStatic || !m_window)
        return;
    // The caption runs from its left to the first header control placed from the right edge
    // (or to the caption margin), and needs its text's advance in between.
    const int reserved = std::max(m_captionRightMargin, m_headerRight > 0 ? m_headerRight + 5 : 0);
    const QRect r = m_captionStatic->geometry();
    // With Save and Revert placed, m_headerRight is 59 and 64 pixels are reserved. At a width of
    // 400 and a left of 40 that leaves 296 for the caption.
    m_captionStatic->setGeometry(r.left(), r.top(), std::max(0, m_width - reserved - r.left()),
                                 CaptionHeight());
    // Counted from the text and not from the width just set, so the block asks for more room when
    // the caption is cut off.
    RequireWidth(r.left() + TextWidth(m_caption, m_captionStatic->font()) + 4 + reserved);
}

void QNMetadataBlock::LayOut(int cx, int cy)
{
    // RequireWidth and the header placing only ever raise these two, so without the reset a block
    // could never need less than it once did. The width must be set before OnSize, whose helpers
    // read it, and FitCaption comes last because it needs the final m_headerRight.
    m_minimumWidth = 0;
    m_headerRight = 0;
    m_width = cx;
    OnSize(cx, cy);
    FitCaption();
}

void QNMetadataBlock::ShowButtons(bool show)
{
    // Only the visibility changes here. The room reserved in the header follows at the next
    // LayOut.
    if (!m_headerButtons)
        return;
    if (m_saveButton)
        m_saveButton->setVisible(show);
    if (m_revertButton)
        m_revertButton->setVisible(show);
}

void QNMetadataBlock::EnableButtons(bool enable)
{
    if (!m_headerButtons)
        return;
    if (m_saveButton)
        m_saveButton->setEnabled(enable);
    if (m_revertButton)
        m_revertButton->setEnabled(enable);
}

void QNMetadataBlock::SetCaption(const QString& caption)
{
    m_caption = caption;
    // A block created with an empty caption has no static, so the text then shows only when the
    // window is next created. The minimum width is not recomputed until the next LayOut.
    if (m_captionStatic)
        m_captionStatic->setText(caption);
}

// Only negative values stand for the defaults; 0 is taken as given, and top has no default.
static QRect MakeRect(int top, int left, int width, int height, int dl, int dw, int dh)
{
    if (left < 0)
        left = dl;
    if (width < 0)
        width = dw;
    if (height < 0)
        height = dh;
    return QRect(left, top, width, height);
}

QRect QNMetadataBlock::LabelRect(int top, int left, int width, int height) const
{
    return MakeRect(top, left, width, height, LabelLeft, m_labelWidth, RowHeight());
}

QRect QNMetadataBlock::ValueRect(int top, int left, int width, int height) const
{
    // With the smallest label column the value starts at 10 + 90 + 20 = 120 and ends at 250, where
    // IconRect puts the icon.
    return MakeRect(top, left, width, height, ValueLeft(), ValueWidth, RowHeight());
}

QRect QNMetadataBlock::IconRect(int top, int left, int width, int height) const
{
    return MakeRect(top, left, width, height, ValueLeft() + ValueWidth, 16, 16);
}

int QNMetadataBlock::TextWidth(const QString& text, const QFont& font)
{
    return QFontMetrics(font).horizontalAdvance(text);
}

int QNMetadataBlock::TextHeight() const { return std::max(15, QFontMetrics(DefaultFont()).height()); }

// A font 13 pixels high would need 19 and gets the minimum of 20; one of 18 gets 24, which makes
// RowStep 29.
int QNMetadataBlock::RowHeight() const
{
    // A frame and a margin of two pixels above and below the text, as the classic 20 pixels
    // give an 8 point font.
    return std::max(MinimumRowHeight, QFontMetrics(DefaultFont()).height() + 6);
}

int QNMetadataBlock::CaptionHeight() const { return std::max(25, QFontMetrics(CaptionFont()).height() + 4); }

// Six pixels above the caption and four below it: the smallest caption height of 25 gives exactly
// the 35 of CollapsedHeight, and one of 30 gives 40.
int QNMetadataBlock::HeaderHeight() const { return std::max(CollapsedHeight, 6 + CaptionHeight() + 4); }

QSize QNMetadataBlock::ButtonSize(const QWidget* button, int minimumWidth)
{
    if (!button)
        return {minimumWidth, 22};
    const QSize hint = button->sizeHint();
    // The classic buttons are narrower than Qt's smallest push button: take the text's need
    // (its advance, the frame and a margin of two pixels on each side).
    int width = minimumWidth;
    // The ampersand marks the shortcut letter and is not drawn as such, so it is left out of the
    // measured text.
    if (const auto* b = qobject_cast<const QAbstractButton*>(button))
        width = std::max(width, TextWidth(QString(b->text()).remove(QLatin1Char('&')), b->font()) + 8);
    else
        width = std::max(width, hint.width());
    return {width, std::max(22, hint.height())};
}

// Must run before the rows are created, since LabelRect and ValueRect both depend on the column's
// width. It starts again from the minimum, so a later call with shorter texts narrows the column.
void QNMetadataBlock::FitLabelColumn(const QStringList& texts)
{
    const QFont font = DefaultFont();
    int width = MinimumLabelWidth;
    for (const QString& text : texts)
        width = std::max(width, TextWidth(text, font) + 2);
    m_labelWidth = width;
}

int QNMetadataBlock::NeededWidth(const QWidget* control)
{
    if (!control)
        return 0;
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
        // An empty label asks for nothing, so it does not widen the block.
        if (label->text().isEmpty())
            return 0;
        const int m = label->margin() + label->frameWidth();
        int width = 0;
        // The widest line counts: lines of 80 and 120 pixels without margin or frame give 122.
        // Unlike the other controls, a label may answer less than ValueWidth.
        for (const QString& line : label->text().split(QLatin1Char('\n')))
            width = std::max(width, label->fontMetrics().horizontalAdvance(line));
        return width + 2 * m + 2;
    }
    // A combo box's hint covers its longest item, a line edit's a few words.
    if (qobject_cast<const QComboBox*>(control) || qobject_cast<const QAbstractButton*>(control) ||
        qobject_cast<const QLineEdit*>(control))
        return std::max(ValueWidth, control->sizeHint().width());
    return std::max(ValueWidth, control->minimumSizeHint().width());
}

// Only raises the value, so calls can come in any order within one layout; LayOut sets it back to
// 0.
void QNMetadataBlock::RequireWidth(int width) { m_minimumWidth = std::max(m_minimumWidth, width); }

void QNMetadataBlock::StretchToRightEdge(QWidget* control, int height, int rightMargin)
{
    if (!control)
        return;
    const QRect r = control->geometry();
    // With a width of 500, a left of 120 and a margin of 20 the control becomes 360 wide.
    control->setGeometry(r.left(), r.top(), std::max(0, m_width - rightMargin - r.left()),
                         height < 0 ? RowHeight() : height);
    // An edit and its read-only text are both placed, but only the one being shown adds to the
    // width the block needs.
    if (control->isVisibleTo(m_window))
        RequireWidth(r.left() + NeededWidth(control) + rightMargin);
}

void QNMetadataBlock::PlaceHeaderButton(QWidget* button)
{
    if (!button)
        return;
    const QSize size = ButtonSize(button);
    // Save and Revert take the 59 pixels at the right edge; a text button stands 5 pixels
    // left of what is there already (Delete at width - 114 in the classic sizes), or 10 from
    // the edge where nothing is (Add at width - 60).
    const int right = m_headerRight > 0 ? m_headerRight + 5 : (m_saveButton ? 64 : 10);
    button->setGeometry(m_width - right - size.width(), button->y(), size.width(), size.height());
    if (button->isVisibleTo(m_window))
        m_headerRight = right + size.width();
}

void QNMetadataBlock::PlaceBeside(QWidget* control, QLabel* label)
{
    if (!control || !label)
        return;
    const QRect r = control->geometry();
    // QRect::right() is the last column inside the rectangle, hence the 1; the gap is 18. A
    // control at 120 that is 130 wide puts the label at 268.
    const int left = r.right() + 1 + 18;
    label->setGeometry(left, r.top(), NeededWidth(label), std::max(r.height(), TextHeight()));
    RequireWidth(left + label->width() + RightMargin);
}

void QNMetadataBlock::PlaceNotice(QLabel* notice, int left)
{
    if (!notice)
        return;
    notice->setWordWrap(true);
    const int top = notice->y();
    const int height = PlaceWrapped(notice, left, top, m_width - left - RightMargin, RowHeight());
    // Only records the new height; the blocks below move when the parent next stacks them.
    SetFullHeight(top + height + RowGap);
}

int QNMetadataBlock::PlaceWrapped(QLabel* label, int left, int top, int width, int minimumHeight)
{
    if (!label)
        return 0;
    width = std::max(0, width);
    // The height follows the width only for a label with word wrap switched on, which PlaceNotice
    // does before calling.
    const int height = std::max(minimumHeight, label->heightForWidth(width));
    label->setGeometry(left, top, width, height);
    return height;
}

void QNMetadataBlock::PlaceConflictIcon(QWidget* field, QLabel* icon, int offsetFromRight)
{
    if (!icon) {
        // The field is needed only to look the icon up; with an icon given it may be null.
        if (!field)
            return;
        icon = ConflictIcon(IdOf(field));
    }
    if (!icon)
        return;
    icon->setGeometry(m_width - offsetFromRight, icon->y(), 16, 16);
}

void QNMetadataBlock::ShowEditOrText(QWidget* edit, QWidget* text, QLabel* icon)
{
    if (!edit || !text)
        return;
    // Becoming editable leaves the conflict icon alone, so one hidden by the read-only state has
    // to be shown again by the code that detects the conflict.
    if (m_editable) {
        text->hide();
        edit->show();
        return;
    }
    edit->hide();
    text->show();
    const int id = IdOf(edit);
    if (!icon)
        icon = ConflictIcon(id);
    if (icon) {
        icon->hide();
        RemoveTool(id);
    }
}

void QNMetadataBlock::DrawBackground(QPainter& painter)
{
    if (!m_window)
        return;
    const QRect r = m_window->rect();
    const QPalette& pal = m_window->palette();
    painter.fillRect(r, pal.color(QPalette::Button));
    // Etched edge: a dark line with a light one inside it, on all four sides.
    painter.setPen(pal.color(QPalette::Mid));
    // drawRect with a one pixel pen covers one pixel more than the rectangle's size. In a window
    // 100 wide the dark frame spans columns 0 to 98 and the light one 1 to 99, so neither is
    // clipped.
    painter.drawRect(r.adjusted(0, 0, -2, -2));
    painter.setPen(pal.color(QPalette::Light));
    painter.drawRect(r.adjusted(1, 1, -1, -1));
}

int QNMetadataBlock::GetCurrentHeight() const
{
    return (m_headerButtons && m_collapsed) ? HeaderHeight() : m_fullHeight;
}

void QNMetadataBlock::ToggleCollapsed()
{
    if (!m_headerButtons)
        return;
    // The state must flip before the event goes out: the parent handles it during the call, and
    // GetCurrentHeight has to answer the new height by then.
    m_collapsed = !m_collapsed;
    if (m_collapseButton)
        m_collapseButton->SetIconImages(BlockIcon(m_collapsed ? 303 : 302),
                                        QNIconButton::NoNormalIcon);
    SendToParent(QNBlockEvent::BlocksRelayout);
}

void QNMetadataBlock::SetEditable(bool editable)
{
    if (editable == m_editable)
        return;
    m_editable = editable;
    // Without a window there are no controls to switch; the stored state is applied when OnCreate
    // runs ApplyEditable.
    if (m_window)
        ApplyEditable();
}

bool QNMetadataBlock::AreAllFieldsHidden(const FieldDefinition* category)
{
    if (!category)
        return true;
    const std::vector<FieldDefinition*>* fields =
        XercesDataElementManager::Instance().FieldsOfCategory(category);
    if (!fields)
        return true;
    // Null entries count as inactive, and an empty list answers true.
    return std::none_of(fields->begin(), fields->end(),
                        [](const FieldDefinition* f) { return f && f->IsActive(); });
}

bool QNMetadataBlock::CreateInParent(QWidget* parent, const QRect& rect)
{
    if (m_window)
        return false;
    if (!parent)
        parent = m_parent;
    // Assigned before OnCreate, which makes its controls children of m_window. The size set on the
    // still hidden window reaches resizeEvent only when it is shown, so LayOut then finds the
    // controls in place.
    m_window = new QNMetadataBlockWindow(this, parent);
    m_window->setGeometry(rect);
    OnCreate();
    m_window->show();
    m_window->setEnabled(true);
    return true;
}

void QNMetadataBlock::DestroyWindow()
{
    if (!m_window)
        return;
    auto* window = static_cast<QNMetadataBlockWindow*>(m_window);
    // Runs while the controls still exist. Detaching afterwards keeps the window's destructor from
    // running it a second time.
    OnDestroy();
    window->Detach();
    m_window = nullptr;
    delete window;
}

QWidget* QNMetadataBlock::ParentWindow() const
{
    if (m_window && m_window->parentWidget())
        return m_window->parentWidget();
    // m_parent is a QPointer and turns null when that widget is deleted; Post and Send then do
    // nothing.
    return m_parent;
}

void QNMetadataBlock::PostToParent(QNBlockEvent::Message message)
{
    QNBlockEvent::Post(ParentWindow(), message);
}

void QNMetadataBlock::SendToParent(QNBlockEvent::Message message)
{
    QNBlockEvent::Send(ParentWindow(), message);
}

bool QNMetadataBlock::IsModified(int id) const
{
    // Uses find because operator[] would insert an entry, and IsUnchanged would then answer false
    // for an untouched block.
    const auto it = m_modified.find(id);
    return it != m_modified.end() && it->second;
}

void QNMetadataBlock::FieldChanged(int id)
{
    MarkModified(id);
    if (QLabel* icon = ConflictIcon(id))
        icon->hide();
    RemoveTool(id);
    EnableButtons(true);
    // Posted, so the parent reacts after the current edit is finished, when the mark and the
    // buttons are already up to date.
    PostToParent(QNBlockEvent::BlockChanged);
}

QLabel* QNMetadataBlock::ConflictIcon(int id) const
{
    const auto it = m_conflictIcons.find(id);
    return it == m_conflictIcons.end() ? nullptr : it->second;
}

QLabel* QNMetadataBlock::MakeConflictIconStatic(const QRect& rect)
{
    if (!m_window)
        return nullptr;
    auto* icon = new QLabel(m_window);
    icon->setPixmap(QPixmap::fromImage(BlockIcon(304)));
    icon->setAlignment(Qt::AlignCenter);
    icon->setGeometry(rect);
    // Stays hidden until a conflict is shown; the caller still has to register it with
    // SetConflictIcon for ConflictIcon to find it.
    icon->hide();
    return icon;
}

void QNMetadataBlock::AddConflictTool(int id, const QString& text)
{
    // True only between OnCreate and OnDestroy of a block with header buttons, so other blocks
    // record no conflict texts.
    if (!m_toolTipControl)
        return;
    m_tools[id] = text;
    if (QLabel* icon = ConflictIcon(id))
        icon->setToolTip(text);
    if (QWidget* field = ControlId::Find<QWidget>(m_window, id))
        field->setToolTip(text);
}

void QNMetadataBlock::RemoveTool(int id)
{
    // Without a recorded conflict text the tooltips are left as they are.
    if (m_tools.erase(id) == 0)
        return;
    if (QLabel* icon = ConflictIcon(id))
        icon->setToolTip(QString());
    // The field gets its ordinary tooltip back, which the conflict text had replaced.
    if (QWidget* field = ControlId::Find<QWidget>(m_window, id))
        field->setToolTip(OnToolTipText(field));
}

QString QNMetadataBlock::ToolText(int id) const
{
    const auto it = m_tools.find(id);
    return it == m_tools.end() ? QString() : it->second;
}

QImage QNMetadataBlock::BlockIcon(int id)
{
    const int size = 16;
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    // A new QImage has undefined pixels, so it must be cleared before drawing.
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    switch (id) {
    case 300: // Save: a disk
    case 306: // save all: two disks
        // The rear disk is drawn first, so that the front one covers part of it.
        if (id == 306) {
            p.fillRect(QRect(4, 0, 11, 11), QColor(40, 70, 140));
            p.fillRect(QRect(6, 1, 7, 4), Qt::white);
        }
        p.fillRect(QRect(1, 4, 11, 11), QColor(30, 60, 150));
        p.fillRect(QRect(3, 5, 7, 4), Qt::white);
        p.fillRect(QRect(4, 11, 5, 4), QColor(200, 200, 200));
        break;
    case 301: // Revert: an arrow turning back
    case 305: {
        QPen pen(QColor(20, 120, 40), 2);
        p.setPen(pen);
        // Angles are in sixteenths of a degree and negative spans run clockwise: from twelve
        // o'clock through 270 degrees to nine o'clock, where the arrow head is drawn nearby.
        p.drawArc(QRect(3, 3, 10, 10), 90 * 16, -270 * 16);
        QPainterPath head;
        head.moveTo(1, 3);
        head.lineTo(8, 0);
        head.lineTo(8, 6);
        head.closeSubpath();
        p.fillPath(head, QColor(20, 120, 40));
        if (id == 305)
            p.fillRect(QRect(11, 11, 5, 5), QColor(20, 120, 40));
        break;
    }
    case 302: // expanded: a triangle pointing down
    case 303: { // collapsed: a triangle pointing right
        QPainterPath t;
        if (id == 302) {
            t.moveTo(3, 5);
            t.lineTo(13, 5);
            t.lineTo(8, 11);
        } else {
            t.moveTo(5, 3);
            t.lineTo(11, 8);
            t.lineTo(5, 13);
        }
        t.closeSubpath();
        p.fillPath(t, QColor(60, 60, 60));
        break;
    }
    case 304: // conflict: a yellow warning disc with an exclamation mark
    // Any unknown number gets the conflict disc as well.
    default:
        p.setBrush(QColor(240, 190, 20));
        p.setPen(QColor(150, 100, 0));
        p.drawEllipse(QRectF(0.5, 0.5, 15, 15));
        p.fillRect(QRect(7, 3, 2, 7), Qt::black);
        p.fillRect(QRect(7, 11, 2, 2), Qt::black);
        break;
    }
    return image;
}

QFont QNMetadataBlock::DefaultFont() const
{
    if (const QNAppFonts* fonts = QNAppFonts::Installed())
        return fonts->Default();
    return QApplication::font();
}

QFont QNMetadataBlock::CaptionFont() const
{
    if (const QNAppFonts* fonts = QNAppFonts::Installed())
        return fonts->Caption();
    QFont f = QApplication::font();
    f.setPointSize(12);
    return f;
}

QFont QNMetadataBlock::ItalicFont() const
{
    if (const QNAppFonts* fonts = QNAppFonts::Installed())
        return fonts->Italic();
    QFont f = QApplication::font();
    f.setItalic(true);
    return f;
}

QNMetadataBlock::MenuChooser QNMetadataBlock::SetMenuChooser(MenuChooser chooser)
{
    // The previous chooser is handed back so that the caller can restore it; an empty one brings
    // the real menu back.
    MenuChooser previous = std::move(MenuChooserSlot());
    MenuChooserSlot() = std::move(chooser);
    return previous;
}

void QNMetadataBlock::ShowContextMenu(const QPoint& globalPos)
{
    int command = 0;
    // The menu runs a loop of its own: the block may be gone when it returns.
    QNBlockModalScope scope(this);
    if (MenuChooserSlot()) {
        command = MenuChooserSlot()(*this, globalPos);
    } else {
        // On the heap: a menu that went with the window during its loop is not deleted twice.
        QPointer<QMenu> menu = new QMenu(m_window);
        QAction* collapse = menu->addAction(Label("UIBlockCollapse"));
        QAction* expand = menu->addAction(Label("UIBlockExpand"));
        // Just one entry is enabled, the one that changes the state, which is why a plain toggle
        // serves both commands below.
        collapse->setEnabled(!m_collapsed);
        expand->setEnabled(m_collapsed);
        QAction* chosen = menu->exec(globalPos);
        // The QPointer is null when the window took the menu with it, and there is no choice left
        // to act on.
        if (!menu)
            return;
        // A dismissed menu returns null, which matches neither action and gives 0.
        command = chosen == collapse ? CollapseCommand : chosen == expand ? ExpandCommand : 0;
        delete menu.data();
    }
    // Must come before any member is used, because the block itself may have been deleted during
    // the menu or the chooser.
    if (scope.Gone())
        return;
    if (command == CollapseCommand || command == ExpandCommand)
        ToggleCollapsed();
}

void QNMetadataBlock::OnCreate()
{
    if (m_headerButtons) {
        m_collapseButton = new QNIconButton(m_window);
        ControlId::Set(m_collapseButton, CollapseButtonId);
        // The collapsed state outlives the window, so the icon is chosen from it and not assumed
        // to be expanded.
        m_collapseButton->SetIconImages(BlockIcon(m_collapsed ? 303 : 302),
                                        QNIconButton::NoNormalIcon);
        m_collapseButton->setGeometry(10, 6, 22, 22);
        m_collapseButton->setFocusPolicy(Qt::TabFocus);
        m_collapseButton->show();
        connect(m_collapseButton, &QPushButton::clicked, this, [this] { ToggleCollapsed(); });
    }
    if (!m_caption.isEmpty()) {
        m_captionStatic = new QLabel(m_caption, m_window);
        ControlId::Set(m_captionStatic, StaticId);
        m_captionStatic->setFont(CaptionFont());
        m_captionStatic->setGeometry(m_captionLeft, 6, 265, CaptionHeight());
        m_captionStatic->show();
    }
    m_toolTipControl = m_headerButtons;
    // Back to the minimum on each creation; CreateFields widens it again through FitLabelColumn.
    m_labelWidth = MinimumLabelWidth;
    const int bottom = CreateFields(HeaderHeight() + 1);
    // The full height is taken from the rows only when CreateFields reports one, and ApplyEditable
    // needs those rows to exist.
    if (bottom >= 0) {
        m_fullHeight = bottom;
        ApplyEditable();
    }
}

void QNMetadataBlock::OnDestroy()
{
    m_toolTipControl = false;
    m_tools.clear();
    // The controls go with the window; forget the pointers to them.
    m_captionStatic = nullptr;
    m_saveButton = nullptr;
    m_revertButton = nullptr;
    m_collapseButton = nullptr;
    // The icons were children of the window, so their registrations go too. The modified map is
    // not emptied here, so edit marks survive until the derived block clears them.
    m_conflictIcons.clear();
}

void QNMetadataBlock::OnSize(int, int) {}

void QNMetadataBlock::OnReload() {}

// The base only calls SaveChanges; emptying the modified map, disabling the buttons and posting
// BlockSaved are left to the derived block.
void QNMetadataBlock::OnSaveButton() { SaveChanges(); }

void QNMetadataBlock::OnRevertButton() { RevertChanges(); }

QString QNMetadataBlock::OnToolTipText(QWidget* tool)
{
    // Without the null check a null tool would match a button that was never created.
    if (tool && tool == m_saveButton)
        return Label("UIToolTipBlockSave");
    if (tool && tool == m_revertButton)
        return Label("UIToolTipBlockRevert");
    return QString();
}

bool QNMetadataBlock::OnWindowEvent(QEvent*) { return false; }

int QNMetadataBlock::IdOf(const QObject* control)
{
    if (!control)
        return 0;
    const QString name = control->objectName();
    // The name "id56001" gives 56001. A name without the prefix or with anything but a number
    // after it gives 0, so 0 cannot serve as a control's id.
    if (!name.startsWith(QLatin1String("id")))
        return 0;
    bool ok = false;
    const int id = name.mid(2).toInt(&ok);
    return ok ? id : 0;
}
