/*
 * Measures the texts of a window's widgets against the room they are drawn in and returns those
 * that do not fit. FindCutTexts hands the window and then its descendants to one Checker, whose
 * Check picks a routine by widget class. Apart from labels, the routines rebuild a style option,
 * ask the style for the text's rectangle and measure the text. Compare then clips that rectangle
 * to the visible part and records a cut. The widgets must be visible and laid out beforehand,
 * since hidden ones are skipped and the current geometry counts.
 */
#include "CutTextChecker.h"

#include <QAbstractScrollArea>
#include <QCheckBox>
#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOption>
#include <QTextDocument>
#include <QToolButton>

#include <algorithm>
#include <cmath>

namespace QNLayoutTest {
namespace {

// The text as drawn with accelerators shown: "&&" is one ampersand, any other "&" goes.
QString WithoutMnemonics(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (int i = 0; i < text.size(); ++i) {
        // On "&&" the index moves to the second ampersand and copies it, so "Save && &Close" gives
        // "Save & Close". An ampersand at the very end has no partner and is dropped.
        if (text[i] == u'&' && i + 1 < text.size()) {
            ++i;
            out += text[i];
        } else if (text[i] != u'&') {
            out += text[i];
        }
    }
    return out;
}

// The widest line's advance and the lines' height.
QSize SingleLinesSize(const QFontMetrics& fm, const QString& text)
{
    const QStringList lines = text.split(u'\n');
    int width = 0;
    for (const QString& line : lines)
        width = std::max(width, fm.horizontalAdvance(line));
    // The first line takes the full font height and each further one a line spacing: three lines
    // at height 16 and spacing 18 need 16 + 2 * 18 = 52. An empty text still splits into one empty
    // line, so the factor does not fall below zero.
    const int height = fm.height() + (static_cast<int>(lines.size()) - 1) * fm.lineSpacing();
    return {width, height};
}

bool IsScrollViewport(const QWidget* w)
{
    const auto* area = qobject_cast<const QAbstractScrollArea*>(w ? w->parentWidget() : nullptr);
    return area && area->viewport() == w;
}

// The part of the widget's rectangle (in its own coordinates) that its parents up to the
// window leave visible. Content of a scrolled viewport is not cut by the viewport.
QRect VisibleRect(const QWidget* w, const QWidget* window)
{
    QRect r = w->rect();
    QPoint offset(0, 0);
    const QWidget* c = w;
    while (c != window) {
        const QWidget* p = c->parentWidget();
        if (!p)
            break;
        // offset is the place of w's corner in p's coordinates, so p's own rectangle begins at
        // -offset when seen from w. A widget at x 80, 50 wide, in a parent 100 wide keeps x 0 to
        // 19, because the parent spans -80 to 19.
        offset += c->pos();
        // The walk stops before clipping to the viewport, so nothing above the scroll area clips
        // either: what is scrolled out can be scrolled into view.
        if (IsScrollViewport(p))
            break;
        r &= QRect(-offset, p->size());
        c = p;
    }
    return r;
}

// Gives the class, the object name if there is one, and the class of the nearest window above, as
// in "QLabel caption in QNSettingsSheet". The search starts at the parent, so a window without a
// parent gets no "in" part.
QString NameOf(const QWidget* w)
{
    QString name = QString::fromLatin1(w->metaObject()->className());
    if (!w->objectName().isEmpty())
        name += u' ' + w->objectName();
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        if (p->isWindow()) {
            name += QStringLiteral(" in ") + QString::fromLatin1(p->metaObject()->className());
            break;
        }
    }
    return name;
}

// Gathers the cuts of one window. They grow from call to call and keep the order of the calls.
class Checker {
public:
    explicit Checker(const QWidget* window) : m_window(window) {}

    void Check(const QWidget* w)
    {
        // isVisible() is also false when an ancestor is hidden, so tab pages that are not on top
        // are left out. Windows parented to this one are skipped, as they have a size of their
        // own.
        if (!w->isVisible() || (w->isWindow() && w != m_window))
            return;
        if (auto* label = qobject_cast<const QLabel*>(w))
            CheckLabel(label);
        else if (auto* box = qobject_cast<const QGroupBox*>(w))
            CheckGroupBox(box);
        else if (auto* combo = qobject_cast<const QComboBox*>(w))
            CheckCombo(combo);
        else if (auto* push = qobject_cast<const QPushButton*>(w))
            CheckPushButton(push);
        else if (auto* check = qobject_cast<const QCheckBox*>(w))
            CheckIndicatorButton(check, QStyle::SE_CheckBoxContents);
        else if (auto* radio = qobject_cast<const QRadioButton*>(w))
            CheckIndicatorButton(radio, QStyle::SE_RadioButtonContents);
        else if (auto* tool = qobject_cast<const QToolButton*>(w))
            CheckToolButton(tool);
        else if (auto* edit = qobject_cast<const QLineEdit*>(w))
            CheckShortEdit(edit);
        else if (auto* spin = qobject_cast<const QAbstractSpinBox*>(w))
            CheckSpinBox(spin);
    }

    std::vector<CutText> cuts;

private:
    // room: in the widget's coordinates; it is cut down to what the parents leave visible.
    void Compare(const QWidget* w, const QString& text, QSize needed, QRect room)
    {
        // Clipping comes before the comparison, so a text that fits its widget still counts as cut
        // when a parent clips part of its room. A rectangle with nothing left can have a negative
        // width or height, which is raised to 0 for the report.
        room &= VisibleRect(w, m_window);
        const int roomWidth = std::max(0, room.width());
        const int roomHeight = std::max(0, room.height());
        if (needed.width() <= roomWidth && needed.height() <= roomHeight)
            return;
        cuts.push_back({NameOf(w), text, needed.width(), roomWidth, needed.height(), roomHeight, w});
    }

    void CheckLabel(const QLabel* label)
    {
        const QString text = label->text();
        if (text.isEmpty() || !label->pixmap().isNull() || label->movie())
            return;
        const QFontMetrics fm = label->fontMetrics();
        QRect room = label->contentsRect();
        const int m = label->margin();
        room.adjust(m, m, -m, -m);
        int indent = label->indent();
        // A negative indent means QLabel's automatic one: half the width of an x with a frame,
        // none without. It is taken only from the sides the text is aligned to, so a centred text
        // loses nothing.
        if (indent < 0)
            indent = label->frameWidth() > 0 ? fm.horizontalAdvance(u'x') / 2 : 0;
        if (indent > 0) {
            const Qt::Alignment a = label->alignment();
            if (a & Qt::AlignLeft)
                room.setLeft(room.left() + indent);
            if (a & Qt::AlignRight)
                room.setRight(room.right() - indent);
            if (a & Qt::AlignTop)
                room.setTop(room.top() + indent);
            if (a & Qt::AlignBottom)
                room.setBottom(room.bottom() - indent);
        }
        const bool rich = label->textFormat() == Qt::RichText ||
                          (label->textFormat() == Qt::AutoText && Qt::mightBeRichText(text));
        QSize needed;
        if (rich) {
            // The document gets the label's font and no margin, since its own defaults would make
            // the need differ from what the label draws.
            QTextDocument doc;
            doc.setDefaultFont(label->font());
            doc.setDocumentMargin(0);
            doc.setHtml(text);
            if (label->wordWrap())
                doc.setTextWidth(room.width());
            // With a line width, the ideal width is the widest line (a word longer than the
            // line sticks out).
            needed = QSize(static_cast<int>(std::ceil(doc.idealWidth())),
                           static_cast<int>(std::ceil(doc.size().height())));
        } else {
            // Only a label with a buddy treats "&" as an accelerator; without one the ampersand is
            // drawn and must be measured.
            const QString shown = label->buddy() ? WithoutMnemonics(text) : text;
            if (label->wordWrap()) {
                // The height of 1 << 20 lets the text wrap into as many lines as it needs, and the
                // width is held at 1 or more for a room that has shrunk to nothing.
                const QRect r = fm.boundingRect(QRect(0, 0, std::max(1, room.width()), 1 << 20),
                                                Qt::TextWordWrap | int(label->alignment()), shown);
                // The lines the text wraps into, each a line of the font apart (the wrapped
                // bounding box rounds every line's ascent and descent up).
                const int lines = std::max(1, qRound(r.height() / double(fm.lineSpacing())));
                // With spacing 18 and font height 16, a box 50 high gives round(2.78) = 3 lines
                // and a need of 2 * 18 + 16 = 52.
                needed = QSize(r.width(), (lines - 1) * fm.lineSpacing() + fm.height());
            } else {
                needed = SingleLinesSize(fm, shown);
            }
        }
        Compare(label, text, needed, room);
    }

    // The icon's width and a gap of 4 pixels, or 0 without an icon, so that callers can subtract
    // it unconditionally.
    static int IconRoom(const QIcon& icon, const QSize& iconSize)
    {
        return icon.isNull() ? 0 : iconSize.width() + 4;
    }

    void CheckPushButton(const QPushButton* button)
    {
        const QString text = button->text();
        if (text.isEmpty())
            return;
        // The option is filled by hand because the button's own initStyleOption is protected. The
        // features matter: a style may reserve room for a default frame, and the contents
        // rectangle could come out too wide without them.
        QStyleOptionButton opt;
        opt.initFrom(button);
        opt.text = text;
        opt.icon = button->icon();
        opt.iconSize = button->iconSize();
        if (button->isDefault())
            opt.features |= QStyleOptionButton::DefaultButton;
        if (button->autoDefault())
            opt.features |= QStyleOptionButton::AutoDefaultButton;
        if (button->isFlat())
            opt.features |= QStyleOptionButton::Flat;
        if (button->menu())
            opt.features |= QStyleOptionButton::HasMenu;
        QRect room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, button);
        room.setLeft(room.left() + IconRoom(opt.icon, opt.iconSize));
        if (button->menu())
            room.setRight(room.right() - button->style()->pixelMetric(QStyle::PM_MenuButtonIndicator, &opt, button));
        const QFontMetrics fm = button->fontMetrics();
        Compare(button, text, SingleLinesSize(fm, WithoutMnemonics(text)), room);
    }

    // Serves check boxes and radio buttons alike; contents names the style's rectangle beside the
    // indicator, so the indicator's width is already out of the room.
    void CheckIndicatorButton(const QAbstractButton* button, QStyle::SubElement contents)
    {
        const QString text = button->text();
        if (text.isEmpty())
            return;
        QStyleOptionButton opt;
        opt.initFrom(button);
        opt.text = text;
        opt.icon = button->icon();
        opt.iconSize = button->iconSize();
        QRect room = button->style()->subElementRect(contents, &opt, button);
        room.setLeft(room.left() + IconRoom(opt.icon, opt.iconSize));
        const QFontMetrics fm = button->fontMetrics();
        Compare(button, text, SingleLinesSize(fm, WithoutMnemonics(text)), room);
    }

    void CheckToolButton(const QToolButton* button)
    {
        const QString text = button->text();
        const Qt::ToolButtonStyle style = button->toolButtonStyle();
        // No text is drawn in the icon-only style, and a button that follows the style is taken as
        // icon-only once it has an icon; without one its text is measured.
        if (text.isEmpty() || style == Qt::ToolButtonIconOnly ||
            (style == Qt::ToolButtonFollowStyle && !button->icon().isNull()))
            return;
        QStyleOptionToolButton opt;
        opt.initFrom(button);
        opt.text = text;
        opt.icon = button->icon();
        opt.iconSize = button->iconSize();
        opt.toolButtonStyle = style;
        opt.subControls = QStyle::SC_ToolButton;
        if (button->popupMode() == QToolButton::MenuButtonPopup) {
            opt.subControls |= QStyle::SC_ToolButtonMenu;
            opt.features |= QStyleOptionToolButton::MenuButtonPopup;
        }
        QStyle* s = button->style();
        QRect room = s->subControlRect(QStyle::CC_ToolButton, &opt, QStyle::SC_ToolButton, button);
        const int fw = s->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, button);
        room.adjust(fw, fw, -fw, -fw);
        const QFontMetrics fm = button->fontMetrics();
        QSize needed = SingleLinesSize(fm, WithoutMnemonics(text));
        // An icon beside the text takes room from the width; one above it is added to the needed
        // height instead. With a text 16 high and an icon of 24 the need is 16 + 24 + 3 = 43.
        if (!opt.icon.isNull()) {
            if (style == Qt::ToolButtonTextBesideIcon)
                room.setLeft(room.left() + opt.iconSize.width() + 4);
            else if (style == Qt::ToolButtonTextUnderIcon)
                needed.setHeight(needed.height() + opt.iconSize.height() + 3);
        }
        Compare(button, text, needed, room);
    }

    void CheckGroupBox(const QGroupBox* box)
    {
        const QString title = box->title();
        if (title.isEmpty())
            return;
        QStyleOptionGroupBox opt;
        opt.initFrom(box);
        opt.text = title;
        opt.lineWidth = 1;
        opt.midLineWidth = 0;
        opt.textAlignment = box->alignment();
        opt.subControls = QStyle::SC_GroupBoxFrame | QStyle::SC_GroupBoxLabel;
        if (box->isCheckable())
            opt.subControls |= QStyle::SC_GroupBoxCheckBox;
        if (box->isFlat())
            opt.features |= QStyleOptionFrame::Flat;
        const QRect label = box->style()->subControlRect(QStyle::CC_GroupBox, &opt, QStyle::SC_GroupBoxLabel, box);
        const QFontMetrics fm = box->fontMetrics();
        const QSize needed = SingleLinesSize(fm, WithoutMnemonics(title));
        // The title starts where the style puts it and may run to the box's right edge.
        QRect room(label.left(), label.top(), box->width() - label.left(), std::max(label.height(), needed.height()));
        // The room is at least as high as the title needs, so only the width can fail unless a
        // parent clips the box.
        Compare(box, title, needed, room);
    }

    // A field for a few characters (the digits of a date, a time) shows its entry whole; longer
    // entries scroll in their field by design.
    void CheckShortEdit(const QLineEdit* edit)
    {
        const QString text = edit->text();
        // The maximum length, not the present text, tells a short field. QLineEdit's default is
        // 32767, so ordinary fields are left out unless their limit was lowered.
        if (text.isEmpty() || edit->maxLength() > 8 || edit->echoMode() != QLineEdit::Normal)
            return;
        QStyleOptionFrame opt;
        opt.initFrom(edit);
        opt.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &opt, edit) : 0;
        opt.midLineWidth = 0;
        opt.state |= QStyle::State_Sunken;
        QRect room = edit->style()->subElementRect(QStyle::SE_LineEditContents, &opt, edit);
        const QMargins margins = edit->textMargins();
        // The edit keeps two pixels between its text and its frame on each side.
        room.adjust(margins.left() + 2, margins.top(), -margins.right() - 2, -margins.bottom());
        Compare(edit, text, SingleLinesSize(edit->fontMetrics(), text), room);
    }

    // A spin box (a date or time editor among them) shows its value whole in its field.
    void CheckSpinBox(const QAbstractSpinBox* spin)
    {
        const QString text = spin->text();
        if (text.isEmpty())
            return;
        QStyleOptionSpinBox opt;
        opt.initFrom(spin);
        opt.frame = spin->hasFrame();
        opt.subControls = QStyle::SC_All;
        opt.buttonSymbols = spin->buttonSymbols();
        QRect room = spin->style()->subControlRect(QStyle::CC_SpinBox, &opt, QStyle::SC_SpinBoxEditField, spin);
        // Its line edit keeps two pixels between the text and its edges.
        room.adjust(2, 0, -2, 0);
        Compare(spin, text, SingleLinesSize(spin->fontMetrics(), text), room);
    }

    void CheckCombo(const QComboBox* combo)
    {
        QStyleOptionComboBox opt;
        opt.initFrom(combo);
        opt.editable = combo->isEditable();
        opt.frame = combo->hasFrame();
        opt.iconSize = combo->iconSize();
        opt.subControls = QStyle::SC_All;
        QRect field = combo->style()->subControlRect(QStyle::CC_ComboBox, &opt, QStyle::SC_ComboBoxEditField, combo);
        // The closed box draws its text one pixel in from each side; a line edit two.
        const int inset = combo->isEditable() ? 2 : 1;
        field.adjust(inset, 0, -inset, 0);
        const QFontMetrics fm = combo->fontMetrics();
        // Any item may be the one shown: the widest one is reported.
        int widest = -1;
        int widestRoom = 0;
        QSize widestNeed;
        for (int i = 0; i < combo->count(); ++i) {
            const QString text = combo->itemText(i);
            if (text.isEmpty())
                continue;
            const QSize needed = SingleLinesSize(fm, text);
            const int room = field.width() - IconRoom(combo->itemIcon(i), opt.iconSize);
            // Items are ranked by how far they overrun their room, not by width alone, since an
            // icon leaves less room: a text of 90 in a room of 80 (+10) beats one of 95 in 100
            // (-5).
            if (widest < 0 || needed.width() - room > widestNeed.width() - widestRoom) {
                widest = i;
                widestRoom = room;
                widestNeed = needed;
            }
        }
        if (widest >= 0) {
            QRect room = field;
            // QRect::right() is left + width - 1, hence the + 1: with right 102 and a room of 80
            // the left becomes 23, and 23 to 102 is 80 pixels.
            room.setLeft(room.right() + 1 - widestRoom);
            Compare(combo, combo->itemText(widest), widestNeed, room);
        }
    }

    const QWidget* m_window;
};

} // namespace

// The result keeps plain pointers to the widgets, so source may be used only while the window
// lives. A null window gives an empty list.
std::vector<CutText> FindCutTexts(const QWidget* window)
{
    Checker checker(window);
    if (!window)
        return {};
    checker.Check(window);
    for (const QWidget* w : window->findChildren<QWidget*>())
        checker.Check(w);
    return checker.cuts;
}

QString Describe(const std::vector<CutText>& cuts)
{
    QString out;
    for (const CutText& c : cuts)
        out += QStringLiteral("  %1 \"%2\": needs %3 x %4, has %5 x %6\n")
                   .arg(c.widget, c.text.left(60))
                   .arg(c.neededWidth)
                   .arg(c.neededHeight)
                   .arg(c.roomWidth)
                   .arg(c.roomHeight);
    return out;
}

} // namespace QNLayoutTest
