/*
 * Draws a flat icon button by itself, without QPushButton's own painting, and tracks when it is
 * lit. The icon setters end in SetIconImages, which replaces both images together. Pointer, focus
 * and window events feed SetLit, and paintEvent turns m_lit and the pressed state into face,
 * frame, icon and caption. When the button itself is disabled while it holds the focus,
 * focusOutEvent and changeEvent work together to pass the focus on.
 */
#include "controls/QNIconButton.h"

#include <QEnterEvent>
#include <QFocusEvent>
#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>

namespace {

// Alpha is not looked at, so a fully transparent pixel with zero channels counts as black too and
// stays untouched.
bool IsBlack(QRgb c) { return qRed(c) == 0 && qGreen(c) == 0 && qBlue(c) == 0; }

// Runs f over every non-black pixel of a straight-alpha copy of the icon.
template <typename F> QImage Recolour(const QImage& icon, F f)
{
    if (icon.isNull())
        return {};
    // Unmultiplied alpha gives the true colour channels; scanLine detaches the copy, so the
    // caller's image is left alone.
    QImage copy = icon.convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < copy.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(copy.scanLine(y));
        for (int x = 0; x < copy.width(); ++x) {
            if (!IsBlack(line[x]))
                line[x] = f(line[x]);
        }
    }
    return copy;
}

// Size in layout units: a 32 x 32 image with a device pixel ratio of 2 counts as 16 x 16.
QSize LogicalSize(const QImage& image)
{
    return image.deviceIndependentSize().toSize();
}

QImage LoadIcon(const QString& path, QSize size)
{
    if (path.isEmpty())
        return {};
    QImage image(path);
    // The default QSize() is invalid, -1 by -1, and so keeps the image's own size.
    if (image.isNull() || !size.isValid() || size.isEmpty())
        return image;
    return image.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
}

} // namespace

QNIconButton::QNIconButton(QWidget* parent) : QPushButton(parent)
{
    setFlat(true);
    // Without tracking, mouseMoveEvent would arrive only while a mouse button is held.
    setMouseTracking(true);
    setAttribute(Qt::WA_Hover, true);
}

QNIconButton::~QNIconButton() = default;

QString QNIconButton::IconPath(int id)
{
    return QStringLiteral(":/qncatalogue/icons/%1.png").arg(id);
}

int QNIconButton::SetIcons(const QString& hoverPath, NormalIcon normal)
{
    return SetIconsSized(hoverPath, QSize(), normal);
}

int QNIconButton::SetIcons(const QString& hoverPath, const QString& normalPath)
{
    return SetIconsSized(hoverPath, QSize(), NoNormalIcon, normalPath, QSize());
}

int QNIconButton::SetIconsSized(const QString& hoverPath, QSize hoverSize, NormalIcon normal,
                                const QString& normalPath, QSize normalSize)
{
    const QImage hover = LoadIcon(hoverPath, hoverSize);
    // A requested copy wins over normalPath, which is then not loaded.
    if (normal != NoNormalIcon || normalPath.isEmpty())
        return SetIconImages(hover, normal);
    return SetIconImages(hover, LoadIcon(normalPath, normalSize));
}

int QNIconButton::SetIconImages(const QImage& hover, const QImage& normal)
{
    ReleaseImages();
    if (hover.isNull()) {
        update();
        return 0;
    }
    m_hoverIcon = hover;
    m_normalIcon = normal;
    updateGeometry();
    update();
    return 0;
}

int QNIconButton::SetIconImages(const QImage& hover, NormalIcon normal)
{
    ReleaseImages();
    if (hover.isNull()) {
        update();
        return 0;
    }
    QImage copy;
    // NoNormalIcon leaves copy null, and PaintIcon then uses the hover icon at rest too.
    if (normal == GreyCopy || normal == DarkerCopy) {
        copy = normal == GreyCopy ? MakeGreyIcon(hover) : MakeDarkerIcon(hover);
        if (copy.isNull()) {
            update();
            return 1;
        }
    }
    return SetIconImages(hover, copy);
}

void QNIconButton::ReleaseImages()
{
    m_hoverIcon = QImage();
    m_normalIcon = QImage();
}

QImage QNIconButton::MakeGreyIcon(const QImage& icon)
{
    return Recolour(icon, [](QRgb c) {
        // 200, 100, 50 gives 59.8 + 58.7 + 5.7 = 124.2, so 124 in all three channels.
        const int g = static_cast<int>(0.299 * qRed(c) + 0.587 * qGreen(c) + 0.114 * qBlue(c));
        return qRgba(g, g, g, qAlpha(c));
    });
}

QImage QNIconButton::MakeDarkerIcon(const QImage& icon)
{
    return Recolour(icon, [](QRgb c) { return ScaleColour(c, 0.25); });
}

QRgb QNIconButton::ScaleColour(QRgb colour, double factor)
{
    if (factor <= 0 || factor > 1)
        return colour;
    // With factor 0.25 a channel of 200 becomes 150, and 255 becomes 191 (191.25 cut).
    auto scale = [factor](int channel) { return static_cast<int>(channel - factor * channel); };
    return qRgba(scale(qRed(colour)), scale(qGreen(colour)), scale(qBlue(colour)), qAlpha(colour));
}

QSize QNIconButton::sizeHint() const
{
    // Room for a 16 x 16 icon is kept even without one: 22 x 22 with the margins. A caption 40
    // wide and 15 high makes it 68 x 22.
    QSize icon = m_hoverIcon.isNull() ? QSize(16, 16) : LogicalSize(m_hoverIcon);
    int width = icon.width() + 2 * ImageMargin;
    int height = icon.height() + 2 * ImageMargin;
    if (!text().isEmpty()) {
        const QSize t = fontMetrics().size(Qt::TextShowMnemonic, text());
        width += t.width() + ImageMargin * 2;
        height = std::max(height, t.height() + 2 * ImageMargin);
    }
    return {width, height};
}

QSize QNIconButton::minimumSizeHint() const { return sizeHint(); }

bool QNIconButton::IsPressedLook() const
{
    return isDown() || (IsCheckBoxMode() && isChecked());
}

void QNIconButton::paintEvent(QPaintEvent* /*event*/)
{
    QPainter painter(this);
    const QRect button = rect();
    const bool pressed = IsPressedLook();
    PaintFace(painter, button);
    PaintFrame(painter, button, pressed);
    const QString caption = text();
    // PaintIcon moves the left edge of captionRect past the icon, so it has to run before
    // PaintText; without an icon the caption has the whole button.
    QRect captionRect = button;
    if (!m_hoverIcon.isNull())
        PaintIcon(painter, button, captionRect, pressed, !caption.isEmpty());
    if (!caption.isEmpty())
        PaintText(painter, captionRect, caption, pressed);
}

void QNIconButton::PaintFace(QPainter& painter, const QRect& rect)
{
    painter.fillRect(rect, palette().color(QPalette::Button));
}

void QNIconButton::PaintFrame(QPainter& painter, const QRect& rect, bool pressed)
{
    if (!pressed && !m_lit)
        return;
    const QColor shadow = palette().color(QPalette::Dark);
    const QColor light = palette().color(QPalette::Light);
    // Dark above and left looks sunken, light raised.
    const QColor topLeft = pressed ? shadow : light;
    const QColor bottomRight = pressed ? light : shadow;
    const QRect r = rect.adjusted(0, 0, -1, -1);
    painter.setPen(topLeft);
    painter.drawLine(r.topLeft(), r.topRight());
    painter.drawLine(r.topLeft(), r.bottomLeft());
    painter.setPen(bottomRight);
    painter.drawLine(r.bottomLeft(), r.bottomRight());
    painter.drawLine(r.topRight(), r.bottomRight());
}

void QNIconButton::PaintIcon(QPainter& painter, const QRect& buttonRect, QRect& captionRect,
                             bool pressed, bool hasCaption)
{
    // A push button changes to the hover icon when lit or pressed; a toggle only when pressed or
    // checked, so under the pointer it gains just the frame.
    const bool useNormal = !m_normalIcon.isNull() && !pressed && (IsCheckBoxMode() || !m_lit);
    const QImage& icon = useNormal ? m_normalIcon : m_hoverIcon;
    const QSize size = LogicalSize(icon);
    QRect iconRect = buttonRect;
    if (hasCaption) {
        iconRect.setLeft(iconRect.left() + ImageMargin);
        // A 16 wide icon moves the caption's left edge by 19.
        captionRect.setLeft(captionRect.left() + size.width() + ImageMargin);
    } else {
        iconRect.setLeft(iconRect.left() + (buttonRect.width() - size.width()) / 2);
    }
    iconRect.setTop(iconRect.top() + (buttonRect.height() - size.height()) / 2);
    if (pressed && !IsCheckBoxMode())
        iconRect.translate(PressedOffset, PressedOffset);

    QPixmap pixmap = QPixmap::fromImage(icon);
    if (!isEnabled()) {
        QStyleOption option;
        option.initFrom(this);
        pixmap = style()->generatedIconPixmap(QIcon::Disabled, pixmap, &option);
    }
    painter.drawPixmap(iconRect.topLeft(), pixmap);
}

void QNIconButton::PaintText(QPainter& painter, QRect captionRect, const QString& caption,
                             bool pressed)
{
    if (pressed && !IsCheckBoxMode())
        captionRect.translate(PressedOffset, PressedOffset);
    const int flags = Qt::AlignCenter | Qt::TextWordWrap;
    QRect measured = painter.fontMetrics().boundingRect(captionRect, flags, caption);
    measured.moveCenter(captionRect.center());
    if (!isEnabled()) {
        // Light copy one pixel down and right first, dark text over it: the etched look of a
        // disabled caption.
        painter.setPen(palette().color(QPalette::Light));
        painter.drawText(measured.translated(1, 1), flags, caption);
        painter.setPen(palette().color(QPalette::Dark));
        painter.drawText(measured, flags, caption);
        return;
    }
    painter.setPen(palette().color(QPalette::ButtonText));
    painter.drawText(measured, flags, caption);
}

void QNIconButton::SetLit(bool lit)
{
    if (m_lit == lit)
        return;
    m_lit = lit;
    update();
}

void QNIconButton::enterEvent(QEnterEvent* event)
{
    QPushButton::enterEvent(event);
    // Dragging onto the button with the left button down does not light it.
    if (!(QGuiApplication::mouseButtons() & Qt::LeftButton) || m_lit)
        SetLit(true);
}

void QNIconButton::leaveEvent(QEvent* event)
{
    QPushButton::leaveEvent(event);
    SetLit(false);
}

void QNIconButton::mouseMoveEvent(QMouseEvent* event)
{
    QPushButton::mouseMoveEvent(event);
    // During a drag with the left button a lit button goes dark once the pointer leaves it, and
    // stays so when the pointer comes back with the button still held.
    if ((event->buttons() & Qt::LeftButton) && !m_lit)
        return;
    SetLit(rect().contains(event->position().toPoint()));
}

void QNIconButton::focusOutEvent(QFocusEvent* event)
{
    QPushButton::focusOutEvent(event);
    // Qt moves the focus off a button that is being disabled before it tells the button.
    if (!isEnabled())
        m_focusLeftOnDisable = true;
    // Goes dark even with the pointer still on it; the next move without the left button lights it
    // again.
    SetLit(false);
}

void QNIconButton::changeEvent(QEvent* event)
{
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && !isActiveWindow()) {
        SetLit(false);
    } else if (event->type() == QEvent::EnabledChange) {
        // The focus may have left already, so the flag from focusOutEvent carries the answer. It
        // is cleared before the return below, lest it act on a later change.
        const bool hadFocus = m_focusLeftOnDisable || hasFocus();
        m_focusLeftOnDisable = false;
        // The attribute is set by disabling the button itself; enabling it, or disabling only its
        // parent, ends here.
        if (!testAttribute(Qt::WA_ForceDisabled))
            return;
        // Disabled itself (not through its parent) while it had the focus: the focus goes on
        // to the next control of the parent's tab order, or to the parent. A control that has
        // the focus keeps it: a block that disables its Save and Revert must not pull the
        // focus out of the field being edited.
        QWidget* parent = parentWidget();
        if (parent && hadFocus) {
            QWidget* next = nextInFocusChain();
            // The focus chain is a ring through the whole window: candidates outside the parent
            // are passed over, and coming back to this button means that none was found, so the
            // parent itself gets the focus.
            while (next && next != this) {
                if (parent->isAncestorOf(next) && next->isEnabled() &&
                    (next->focusPolicy() & Qt::TabFocus) && next->isVisibleTo(parent)) {
                    break;
                }
                next = next->nextInFocusChain();
            }
            if (next && next != this)
                next->setFocus(Qt::TabFocusReason);
            else
                parent->setFocus(Qt::OtherFocusReason);
        }
        SetLit(false);
    } else if (event->type() == QEvent::PaletteChange) {
        update();
    }
}
