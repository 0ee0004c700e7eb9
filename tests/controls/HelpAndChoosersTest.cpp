// Help pages, labelled sheet buttons and where the file and folder choosers open.

#include "system/QNFolderDialog.h"

#include <QAbstractItemView>
#include <QCompleter>
#include <QCursor>
#include <QLabel>
#include "ControlsFixture.h"

#include "controls/ControlId.h"
#include "system/QNFolderChooser.h"
#include "controls/QNHelp.h"
#include "system/QNOpenFilesChooser.h"
#include "controls/QNPropertySheet.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QLineEdit>
#include <QDir>
#include <QFile>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTest>

using QNControlsTest::ControlsFixture;

namespace {

class HelpAndChoosersTest : public ControlsFixture {
protected:
    void WriteHelpPage()
    {
        QDir().mkpath(QStringLiteral("help"));
        QFile page(QStringLiteral("help/help.htm"));
        ASSERT_TRUE(page.open(QIODevice::WriteOnly));
        page.write("<html></html>");
    }
};

} // namespace

TEST_F(HelpAndChoosersTest, HelpOpensThePageOrSaysWhereItIs)
{
    const std::string path = QDir::toNativeSeparators(QNHelp::PagePath()).toStdString();

    // No page in the profile: nothing is opened and the box names the place.
    EXPECT_FALSE(QNHelp::Show(nullptr));
    EXPECT_TRUE(urls.empty());
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_NE(prompts[0].find(path), std::string::npos) << prompts[0];

    WriteHelpPage();
    EXPECT_TRUE(QNHelp::Show(nullptr));
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_EQ(urls[0], QNHelp::PageUrl());
    EXPECT_EQ(prompts.size(), 1u);

    // A desktop without a browser: the box again.
    QNUrlOpener::ScopedHandler noBrowser([](const QUrl&) { return false; });
    EXPECT_FALSE(QNHelp::Show(nullptr));
    ASSERT_EQ(prompts.size(), 2u);
    EXPECT_NE(prompts[1].find(path), std::string::npos);
}

TEST_F(HelpAndChoosersTest, SheetButtonsCarryTheLabelsAndHelpOpensThePage)
{
    WriteHelpPage();
    QNPropertySheet sheet(QStringLiteral("Sheet"));
    const struct {
        QNPropertySheet::StandardButton which;
        const char* key;
    } buttons[] = {{QNPropertySheet::Ok, "UIDialogOK"},
                   {QNPropertySheet::Cancel, "UIDialogCancel"},
                   {QNPropertySheet::Apply, "UIDialogApply"},
                   {QNPropertySheet::Help, "UIDialogHelp"}};
    for (const auto& b : buttons)
        EXPECT_EQ(sheet.Button(b.which)->text().toStdString(), Label(b.key)) << b.key;

    sheet.SetButtonVisible(QNPropertySheet::Help, true);
    sheet.Button(QNPropertySheet::Help)->click();
    ASSERT_EQ(urls.size(), 1u);
    EXPECT_EQ(urls[0], QNHelp::PageUrl());
}

// One Choose takes the folder: with the name field empty the folder shown, a typed name inside
// it, or a typed full path (typed key by key, as the completer sees it); a name that is no
// folder leaves the dialog up.
TEST_F(HelpAndChoosersTest, TheFolderDialogTakesTheFolderAtTheFirstChoose)
{
    const QString start = QDir::currentPath();
    QDir(start).mkpath(QStringLiteral("a/typed"));
    const struct {
        const char* what;
        QString typed;
        QString chosen; // empty: the dialog stays up
    } cases[] = {
        {"empty: the folder shown", QString(), start},
        {"a name inside it", QStringLiteral("a"), start + QStringLiteral("/a")},
        {"a relative path", QStringLiteral("a/typed"), start + QStringLiteral("/a/typed")},
        {"a full path", start + QStringLiteral("/a/typed"), start + QStringLiteral("/a/typed")},
        {"a full path with a slash", start + QStringLiteral("/a/typed/"), start + QStringLiteral("/a/typed")},
        {"no such folder", QStringLiteral("nothing here"), QString()},
    };
    for (const auto& c : cases) {
        QNFolderDialog dialog(nullptr, QStringLiteral("Folder"), start);
        dialog.setOption(QFileDialog::DontUseNativeDialog, true);
        dialog.show();
        QTest::qWait(50);
        auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(name, nullptr);
        name->clear();
        name->setFocus();
        QTest::keyClicks(name, c.typed);
        QTest::qWait(50);
        auto* box = dialog.findChild<QDialogButtonBox*>();
        ASSERT_NE(box, nullptr);
        QPushButton* choose = box->button(QDialogButtonBox::Open);
        ASSERT_NE(choose, nullptr);
        QNPrompt::ScopedHandler none([](const QNPrompt::Request&) { return QMessageBox::Ok; });
        QTest::mouseClick(choose, Qt::LeftButton);
        if (c.chosen.isEmpty()) {
            EXPECT_NE(dialog.result(), QDialog::Accepted) << c.what;
            dialog.reject();
            continue;
        }
        EXPECT_EQ(dialog.result(), QDialog::Accepted) << c.what;
        EXPECT_FALSE(dialog.isVisible()) << c.what;
        EXPECT_EQ(QFileInfo(dialog.ChosenFolder()).canonicalFilePath(), QFileInfo(c.chosen).canonicalFilePath())
            << c.what << ": " << dialog.ChosenFolder().toStdString();
    }
}

// With the completion list of a typed path open, one click on Choose chooses: the list does
// not swallow the click.
TEST_F(HelpAndChoosersTest, ChooseWithTheCompletionListOpenChoosesAtOnce)
{
    const QString start = QDir::currentPath();
    QDir(start).mkpath(QStringLiteral("typed/inner"));
    QNFolderDialog dialog(nullptr, QStringLiteral("Folder"), start);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.show();
    QTest::qWait(50);
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->setText(QStringLiteral("typed"));
    ASSERT_NE(name->completer(), nullptr);
    QWidget* popup = name->completer()->popup();
    name->completer()->complete();
    QTest::qWait(50);
    if (!popup->isVisible())
        popup->show();
    auto* box = dialog.findChild<QDialogButtonBox*>();
    ASSERT_NE(box, nullptr);
    QPushButton* choose = box->button(QDialogButtonBox::Open);
    ASSERT_NE(choose, nullptr);
    // The press goes to the open list, as the platform sends it while the list grabs the mouse.
    const QPoint at = popup->mapFromGlobal(choose->mapToGlobal(choose->rect().center()));
    ASSERT_FALSE(popup->rect().contains(at));
    const QPoint pointer = QCursor::pos();
    QTest::mousePress(popup, Qt::LeftButton, {}, at);
    // The button comes up again and the pointer goes back: later tests see no press held.
    QTest::mouseRelease(choose, Qt::LeftButton);
    QCursor::setPos(pointer);
    QTest::qWait(50);
    EXPECT_FALSE(popup->isVisible());
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    EXPECT_EQ(QFileInfo(dialog.ChosenFolder()).canonicalFilePath(),
              QFileInfo(start + QStringLiteral("/typed")).canonicalFilePath());
}

// A question for the user goes inside the dialog, above its folders; the title stays short.
TEST_F(HelpAndChoosersTest, TheFolderDialogShowsItsQuestionInsideTheWindow)
{
    const QString question = QStringLiteral("The picture lies on the volume \"Holiday disc\", which is not where it "
                                            "was. Choose the folder that holds the picture now.");
    QNFolderDialog dialog(nullptr, QStringLiteral("Find the volume"), QDir::currentPath());
    dialog.SetQuestion(question);
    dialog.show();
    QTest::qWait(50);
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Find the volume"));
    QLabel* label = dialog.QuestionLabel();
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->isVisible());
    EXPECT_EQ(label->text(), question);
    auto* list = dialog.findChild<QAbstractItemView*>(QStringLiteral("listView"));
    ASSERT_NE(list, nullptr);
    EXPECT_LT(label->mapTo(&dialog, QPoint(0, 0)).y(), list->mapTo(&dialog, QPoint(0, 0)).y());
    EXPECT_GE(label->height(), label->heightForWidth(label->width()));

    // Through the chooser, a handler is asked with the question.
    QString asked;
    QNFolderChooser::ScopedHandler folders([&](QWidget*, const QString& title) {
        asked = title;
        return QString();
    });
    QNFolderChooser::Choose(nullptr, QStringLiteral("Find the volume"), QString(), question);
    EXPECT_EQ(asked, question);
}

TEST_F(HelpAndChoosersTest, ChoosersStartInTheLastFolderElseOutsideTheProfile)
{
    const QString profile = QDir::currentPath();
    const QString other = QDir::tempPath();
    EXPECT_EQ(QNOpenFilesChooser::StartFolder(other), other);
    for (const QString& unusable : {QString(), QStringLiteral("relative/folder"),
                                    profile + QStringLiteral("/no-such-folder")}) {
        const QString start = QNOpenFilesChooser::StartFolder(unusable);
        EXPECT_TRUE(QDir(start).exists()) << start.toStdString();
        EXPECT_NE(start, profile);
        EXPECT_TRUE(start == QDir::homePath() || start.startsWith(QDir::homePath())) << start.toStdString();
    }

    QString seen;
    QNOpenFilesChooser::ScopedHandler files([&](QWidget*, const QString&, const QString& folder, const QString&) {
        seen = folder;
        return QStringList();
    });
    QNOpenFilesChooser::Choose(nullptr, QStringLiteral("Files"), QString(), QStringLiteral("All (*)|*||"));
    EXPECT_EQ(seen, QNOpenFilesChooser::StartFolder(QString()));
    QNOpenFilesChooser::Choose(nullptr, QStringLiteral("Files"), other, QStringLiteral("All (*)|*||"));
    EXPECT_EQ(seen, other);

    // The folder chooser opens where the last choice was made.
    QNFolderChooser::ScopedHandler folders([&](QWidget*, const QString&) { return other; });
    QNFolderChooser::Choose(nullptr, QStringLiteral("Folder"));
    EXPECT_EQ(QNFolderChooser::StartFolder(), other);
}
