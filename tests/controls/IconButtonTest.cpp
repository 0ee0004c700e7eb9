// The flat icon button: grey and darker copies, icons, drawing states, focus on disable.

#include "controls/QNIconButton.h"

#include <QApplication>
#include <QEnterEvent>
#include <QLineEdit>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QImage Filled(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_ARGB32);
    image.fill(colour);
    return image;
}

QRgb PixelOf(const QImage& image) { return image.pixel(0, 0); }

void Enter(QWidget* w)
{
    const QPointF inside(w->width() / 2.0, w->height() / 2.0);
    QEnterEvent event(inside, inside, w->mapToGlobal(inside));
    QApplication::sendEvent(w, &event);
}

void Leave(QWidget* w)
{
    QEvent event(QEvent::Leave);
    QApplication::sendEvent(w, &event);
}

// The drawn colour at a point, in 8-bit channels.
QColor At(QWidget* w, int x, int y) { return QColor(w->grab().toImage().pixel(x, y)); }
QColor Role(QWidget* w, QPalette::ColorRole role) { return QColor(w->palette().color(role).rgb()); }

} // namespace

TEST(IconButton, GreyAndDarkerCopies)
{
    const struct {
        QColor in;
        int grey;
        QColor darker;
    } cases[] = {
        {QColor(255, 0, 0), 76, QColor(191, 0, 0)},
        {QColor(0, 255, 0), 149, QColor(0, 191, 0)},
        {QColor(0, 0, 255), 29, QColor(0, 0, 191)},
        {QColor(200, 200, 200), 200, QColor(150, 150, 150)},
        {QColor(0, 0, 0), 0, QColor(0, 0, 0)},                // black stays black
    };
    for (const auto& c : cases) {
        const QImage icon = Filled({4, 3}, c.in);
        const QImage grey = QNIconButton::MakeGreyIcon(icon);
        ASSERT_EQ(grey.size(), icon.size());
        EXPECT_EQ(QColor(PixelOf(grey)), QColor(c.grey, c.grey, c.grey)) << c.in.name().toStdString();
        EXPECT_EQ(QColor(QNIconButton::MakeDarkerIcon(icon).pixel(3, 2)), c.darker)
            << c.in.name().toStdString();
    }
    // Alpha is kept; a null icon gives a null copy.
    const QImage half = Filled({2, 2}, QColor(255, 0, 0, 128));
    EXPECT_EQ(qAlpha(PixelOf(QNIconButton::MakeGreyIcon(half))), 128);
    EXPECT_TRUE(QNIconButton::MakeGreyIcon(QImage()).isNull());

    const QRgb c = qRgb(200, 100, 40);
    EXPECT_EQ(QNIconButton::ScaleColour(c, 0.25), qRgb(150, 75, 30));
    EXPECT_EQ(QNIconButton::ScaleColour(c, 0.0), c);
    EXPECT_EQ(QNIconButton::ScaleColour(c, 1.5), c);
    EXPECT_EQ(QNIconButton::ScaleColour(c, 1.0), qRgb(0, 0, 0));
}

TEST(IconButton, IconsAreSetReplacedAndDropped)
{
    QNIconButton button;
    const QImage red = Filled({8, 8}, Qt::red);
    EXPECT_EQ(button.SetIconImages(red, QNIconButton::GreyCopy), 0);
    EXPECT_TRUE(button.HasIcons());
    EXPECT_EQ(QColor(button.NormalIconImage().pixel(0, 0)), QColor(76, 76, 76));

    // A null hover icon leaves the button without icons; the old ones are gone.
    EXPECT_EQ(button.SetIconImages(QImage(), QNIconButton::DarkerCopy), 0);
    EXPECT_FALSE(button.HasIcons());
    EXPECT_TRUE(button.NormalIconImage().isNull());

    // An icon that cannot be loaded counts as none.
    EXPECT_EQ(button.SetIcons(QNIconButton::IconPath(123456), QNIconButton::GreyCopy), 0);
    EXPECT_FALSE(button.HasIcons());
    EXPECT_EQ(QNIconButton::IconPath(310), ":/qncatalogue/icons/310.png");
}

TEST(IconButton, DrawsTheIconCentredAndShiftsItWhilePressed)
{
    QWidget window;
    auto* button = new QNIconButton(&window);
    button->setGeometry(0, 0, 24, 24);
    button->SetIconImages(Filled({8, 8}, Qt::red), QNIconButton::GreyCopy);
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    Leave(button);  // wherever the pointer is

    // At rest: the grey copy in the middle (8..15), no frame.
    EXPECT_EQ(At(button, 8, 8), QColor(76, 76, 76));
    EXPECT_EQ(At(button, 15, 15), QColor(76, 76, 76));
    const QColor face = Role(button, QPalette::Button);
    EXPECT_EQ(At(button, 0, 0), face);

    // Lit: the hover icon and a raised frame.
    Enter(button);
    EXPECT_TRUE(button->IsLit());
    EXPECT_EQ(At(button, 8, 8), QColor(Qt::red));
    EXPECT_EQ(At(button, 0, 0), Role(button, QPalette::Light));

    // Pressed: sunken frame, icon one pixel down and right.
    button->setDown(true);
    EXPECT_EQ(At(button, 0, 0), Role(button, QPalette::Dark));
    EXPECT_EQ(At(button, 8, 8), face);
    EXPECT_EQ(At(button, 16, 16), QColor(Qt::red));
    button->setDown(false);

    Leave(button);
    EXPECT_FALSE(button->IsLit());
    EXPECT_EQ(At(button, 8, 8), QColor(76, 76, 76));
}

TEST(IconButton, ToggleStaysSunkenWhileTicked)
{
    QWidget window;
    auto* button = new QNIconButton(&window);
    button->setGeometry(0, 0, 24, 24);
    button->setCheckable(true);
    button->SetIconImages(Filled({8, 8}, Qt::red), QNIconButton::GreyCopy);
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    Leave(button);  // wherever the pointer is

    // Not ticked: the normal icon even while lit.
    Enter(button);
    EXPECT_EQ(At(button, 8, 8), QColor(76, 76, 76));
    QTest::mouseClick(button, Qt::LeftButton);
    EXPECT_TRUE(button->isChecked());
    // Ticked: sunken frame and the hover icon, not shifted.
    EXPECT_EQ(At(button, 0, 0), Role(button, QPalette::Dark));
    EXPECT_EQ(At(button, 8, 8), QColor(Qt::red));
    EXPECT_EQ(At(button, 16, 16), Role(button, QPalette::Button));
    Leave(button);
    EXPECT_EQ(At(button, 8, 8), QColor(Qt::red));
}

TEST(IconButton, CaptionGoesRightOfTheIcon)
{
    QWidget window;
    auto* button = new QNIconButton(&window);
    button->setText("Save");
    button->setGeometry(0, 0, 80, 24);
    button->SetIconImages(Filled({8, 8}, Qt::red), QNIconButton::NoNormalIcon);
    window.show();
    (void)QTest::qWaitForWindowExposed(&window);
    Leave(button);  // wherever the pointer is
    EXPECT_EQ(At(button, 3, 8), QColor(Qt::red));  // image margin 3
    EXPECT_EQ(At(button, 2, 8), Role(button, QPalette::Button));
}

TEST(IconButton, DisablingMovesItsOwnFocusOn)
{
    QWidget window;
    auto* first = new QLineEdit(&window);
    auto* button = new QNIconButton(&window);
    auto* last = new QLineEdit(&window);
    first->setGeometry(0, 0, 50, 20);
    button->setGeometry(0, 30, 24, 24);
    last->setGeometry(0, 60, 50, 20);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));

    // The button had the focus: it goes on to the next control.
    button->setFocus();
    ASSERT_TRUE(button->hasFocus());
    Enter(button);
    button->setEnabled(false);
    EXPECT_TRUE(last->hasFocus());
    EXPECT_FALSE(button->IsLit());

    // Another control had the focus: it keeps it (a field being edited while its block
    // disables its buttons).
    button->setEnabled(true);
    first->setFocus();
    ASSERT_TRUE(first->hasFocus());
    Enter(button);
    button->setEnabled(false);
    EXPECT_TRUE(first->hasFocus());
    EXPECT_FALSE(button->IsLit());

    // Disabled through its parent: nothing moves.
    button->setEnabled(true);
    first->setFocus();
    auto* group = new QWidget(&window);
    auto* inner = new QNIconButton(group);
    (void)inner;
    group->setEnabled(false);
    EXPECT_TRUE(first->hasFocus());
}
