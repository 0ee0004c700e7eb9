// Message boxes fit the screen: a long text shows its first lines and keeps the whole of it
// under "Show details"; a box with every line of a long check report stays within the
// screen's available height with its buttons in reach.

#include "ControlsFixture.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QMainWindow>
#include <QMessageBox>
#include <QScreen>
#include <QTimer>

using QNControlsTest::ControlsFixture;

namespace {

class PromptTest : public ControlsFixture {};

// Joins the rows without a final line break, so Lines(10, 10) is exactly ten lines and can sit
// right on the limit.
QString Lines(int count, int width)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines.push_back(QStringLiteral("row %1 ").arg(i) + QString(width, QLatin1Char('x')));
    return lines.join(QLatin1Char('\n'));
}

} // namespace

TEST_F(PromptTest, LongTextsAreSplitIntoAHeadAndTheWholeDetails)
{
    // The limit counts rows after wrapping, not line breaks. Lines(4, 400) has four lines of 406
    // characters, each taking 6 rows of 80, so 24 rows against a limit of 10. The 5000 characters
    // without a break take 63 rows.
    const struct {
        const char* what;
        QString text;
        int maxLines, wrapChars;
        bool split;
    } cases[] = {
        {"fits", Lines(5, 10), 10, 80, false},
        {"exactly the limit", Lines(10, 10), 10, 80, false},
        {"one line more", Lines(11, 10), 10, 80, true},
        {"few lines that wrap to many", Lines(4, 400), 10, 80, true},
        {"one endless line", QString(5000, QLatin1Char('y')), 10, 80, true},
        {"empty", QString(), 10, 80, false},
    };
    for (const auto& c : cases) {
        QString shown, details;
        QNPrompt::SplitLongText(c.text, c.maxLines, c.wrapChars, shown, details);
        // A text that fits comes back unchanged with empty details, which also holds for the empty
        // text and for one of exactly the limit.
        if (!c.split) {
            EXPECT_EQ(shown, c.text) << c.what;
            EXPECT_TRUE(details.isEmpty()) << c.what;
            continue;
        }
        EXPECT_EQ(details, c.text) << c.what;
        int rows = 0;
        // Counts rows by rounding up: 81 characters at 80 a row give (81 + 79) / 80 = 2. An empty
        // line would give 0, hence the minimum of 1.
        for (const QString& line : shown.split(QLatin1Char('\n')))
            rows += std::max(1, static_cast<int>((line.size() + c.wrapChars - 1) / c.wrapChars));
        // One row above the limit is allowed here; the shown text also has to carry the pointer to
        // the details.
        EXPECT_LE(rows, c.maxLines + 1) << c.what << ": " << shown.toStdString();
        EXPECT_TRUE(shown.contains(QString::fromStdString(Label("UIDialogMoreInDetails")))) << c.what;
        // What is shown starts as the text does.
        EXPECT_TRUE(c.text.startsWith(shown.section(QLatin1Char('\n'), 0, 0).left(20))) << c.what;
    }
}

// The question after a long report stays in view.
TEST_F(PromptTest, TheClosingQuestionOfALongTextStaysShown)
{
    const QString question = QStringLiteral("Restore it from the newest backup?");
    QString shown, details;
    // The text has 303 lines: the heading, 300 rows, a blank line and the question. The cut
    // therefore has to come out of the middle, keeping both the heading and the closing question.
    QNPrompt::SplitLongText(QStringLiteral("The catalogue is damaged:\n") + Lines(300, 20) + QStringLiteral("\n\n") + question,
                            20, 80, shown, details);
    EXPECT_TRUE(shown.endsWith(question)) << shown.toStdString();
    EXPECT_TRUE(shown.startsWith(QStringLiteral("The catalogue is damaged:\nrow 0 ")));
    // No line here reaches 80 characters, so counting line breaks is enough to count rows.
    EXPECT_LE(shown.count(QLatin1Char('\n')) + 1, 20);
    EXPECT_TRUE(details.endsWith(question));
}

TEST_F(PromptTest, ABoxWithAThousandLinesStaysWithinTheScreen)
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen)
        GTEST_SKIP() << "no screen on this platform";
    // The real box this time.
    QNPrompt::ScopedHandler realBoxes(QNPrompt::Handler{});
    // Stays at -1 if the timer finds no message box, so that case is reported apart from a box
    // that is too tall.
    int height = -1;
    bool hasDetails = false;
    bool buttonsInside = false;
    // The timer is set before the question is asked, because AskYesNo does not return until the
    // box is closed. It fires in the box's own event loop, when the box is the active modal
    // widget.
    QTimer::singleShot(0, [&] {
        auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
        if (!box)
            return;
        box->adjustSize();
        // The frame is measured, not just the contents, because the title bar and borders take up
        // screen height too.
        height = box->frameGeometry().height();
        hasDetails = !box->detailedText().isEmpty();
        QAbstractButton* yes = box->button(QMessageBox::Yes);
        buttonsInside = yes && box->rect().contains(yes->geometry().bottomRight());
        // Closes the box from inside its event loop; without this AskYesNo would wait for a user.
        // The answer No is what makes it return false below.
        box->done(QMessageBox::No);
    });
    const bool yes = QNPrompt::AskYesNo(nullptr, Lines(1000, 30));
    EXPECT_FALSE(yes);
    ASSERT_GT(height, 0) << "the box was not seen";
    EXPECT_LE(height, screen->availableGeometry().height());
    EXPECT_TRUE(hasDetails);
    EXPECT_TRUE(buttonsInside);
}

TEST_F(PromptTest, CaptionsLoseTheMnemonicMarksOfMenuLabels)
{
    // A single mark before a letter is dropped and a doubled one becomes one. A mark before a
    // space or at the end of the text is no mnemonic and stays.
    const struct {
        const char* label;
        const char* caption;
    } cases[] = {
        {"&Product updates", "Product updates"},
        {"Product &updates", "Product updates"},
        {"Smith && Sons", "Smith & Sons"},
        {"Smith & Sons", "Smith & Sons"},
        {"Trailing &", "Trailing &"},
        {"", ""},
    };
    for (const auto& c : cases)
        EXPECT_EQ(QNPrompt::CaptionText(QString::fromUtf8(c.label)).toStdString(), c.caption) << c.label;

    // What a handler sees is the caption as the title bar shows it.
    QString seen;
    QNPrompt::ScopedHandler answer([&](const QNPrompt::Request& r) {
        seen = r.caption;
        return QMessageBox::Ok;
    });
    QNPrompt::Information(nullptr, QStringLiteral("text"), QStringLiteral("&Product updates"));
    EXPECT_EQ(seen, QStringLiteral("Product updates"));
}

// A box without a caption of its own takes the task of the dialog it comes over, else the
// program's name: never the executable's.
TEST_F(PromptTest, ABoxWithoutCaptionTakesTheDialogsTaskOrTheProgramsName)
{
    std::vector<QString> captions;
    QNPrompt::ScopedHandler handler([&](const QNPrompt::Request& r) {
        captions.push_back(r.caption);
        return QMessageBox::Ok;
    });
    QDialog dialog;
    dialog.setWindowTitle(QStringLiteral("Back up the catalogue"));
    // This plain child widget has no title of its own, so the caption has to be found by going up
    // to the dialog that holds it.
    auto* inside = new QWidget(&dialog);
    // The main window has a title, but it is not a dialog: its title must not become the caption.
    // The untitled dialog below leads to the program's name as well.
    QMainWindow main;
    main.setWindowTitle(QStringLiteral("Main window - Check"));
    QDialog untitled;
    QNPrompt::Information(nullptr, QStringLiteral("done"));
    QNPrompt::Information(inside, QStringLiteral("done"));
    QNPrompt::Warning(&main, QStringLiteral("stopped"));
    QNPrompt::AskYesNo(&untitled, QStringLiteral("delete?"));
    QNPrompt::Information(inside, QStringLiteral("done"), QStringLiteral("Own caption"));
    const QString program = QString::fromStdString(Label("UITitleSprig"));
    // If the two names were equal, the comparison below could not tell the program's label from
    // the executable's name.
    EXPECT_NE(program, QCoreApplication::applicationName());
    EXPECT_EQ(captions, (std::vector<QString>{program, QStringLiteral("Back up the catalogue"), program, program,
                                              QStringLiteral("Own caption")}));
}
