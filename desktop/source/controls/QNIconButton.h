#ifndef QN_UI_QNICONBUTTON_H
#define QN_UI_QNICONBUTTON_H

#include <QImage>
#include <QPixmap>
#include <QPushButton>
#include <QRgb>
#include <QString>

// A flat push button that shows an icon, and its caption (when it has one) right of the icon.
// At rest it is drawn flat on the button face; under the pointer with a raised one-pixel frame;
// pressed with a sunken frame and icon and caption shifted by one pixel. A second, "normal"
// icon may stand for the rest state, for instance a grey copy of the hover icon. A checkable
// button is a toggle: while checked it stays sunken and shows the hover icon.
//
//     auto* save = new QNIconButton(this);
//     save->SetIcons(QNIconButton::IconPath(310), QNIconButton::GreyCopy);
//
// Icons are images, kept at their own size; the artwork lives in the program's resources.
class QNIconButton : public QPushButton {
    Q_OBJECT

public:
    // What stands for the rest state beside the hover icon.
    enum NormalIcon { NoNormalIcon = 0, GreyCopy = -2, DarkerCopy = -3 };

    static constexpr int ImageMargin = 3;
    static constexpr int PressedOffset = 1;

    explicit QNIconButton(QWidget* parent = nullptr);
    ~QNIconButton() override;

    // The resource of the icon with that number: ":/qncatalogue/icons/<id>.png".
    static QString IconPath(int id);

    // Loads the hover icon and the normal one (or makes its copy); a size of 0 keeps the
    // image's own. A hover icon that cannot be loaded leaves the button without icons.
    // Returns what SetIconImages returns.
    int SetIcons(const QString& hoverPath, NormalIcon normal = NoNormalIcon);
    int SetIcons(const QString& hoverPath, const QString& normalPath);
    int SetIconsSized(const QString& hoverPath, QSize hoverSize, NormalIcon normal,
                      const QString& normalPath = {}, QSize normalSize = {});

    // Drops the previous icons; a null hover image leaves the button without icons. The normal
    // image stands as given, or is made from the hover one (GreyCopy, DarkerCopy). Returns 1
    // (and keeps no icons) when a copy cannot be made, otherwise 0.
    int SetIconImages(const QImage& hover, const QImage& normal);
    int SetIconImages(const QImage& hover, NormalIcon normal);

    bool HasIcons() const { return !m_hoverIcon.isNull(); }
    const QImage& HoverIcon() const { return m_hoverIcon; }
    const QImage& NormalIconImage() const { return m_normalIcon; }
    bool IsLit() const { return m_lit; }

    // Every non-black pixel becomes grey g, g, g with g = 0.299 R + 0.587 G + 0.114 B
    // truncated; alpha is kept. A null image for a null image.
    static QImage MakeGreyIcon(const QImage& icon);
    // Every non-black pixel loses a quarter of each channel (ScaleColour with 0.25).
    static QImage MakeDarkerIcon(const QImage& icon);
    // Each channel c becomes c - factor * c, truncated; a factor not above 0 or above 1 leaves
    // the colour as it is. Alpha is kept.
    static QRgb ScaleColour(QRgb colour, double factor);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void changeEvent(QEvent* event) override;

    // The four steps of drawing, in this order.
    virtual void PaintFace(QPainter& painter, const QRect& rect);
    virtual void PaintFrame(QPainter& painter, const QRect& rect, bool pressed);
    virtual void PaintIcon(QPainter& painter, const QRect& buttonRect, QRect& captionRect,
                           bool pressed, bool hasCaption);
    virtual void PaintText(QPainter& painter, QRect captionRect, const QString& caption,
                           bool pressed);

private:
    void ReleaseImages();
    void SetLit(bool lit);
    bool IsCheckBoxMode() const { return isCheckable(); }
    bool IsPressedLook() const;

    QImage m_hoverIcon;
    QImage m_normalIcon;
    bool m_lit = false;
    // The focus left the button because it was being disabled.
    bool m_focusLeftOnDisable = false;
};

#endif
