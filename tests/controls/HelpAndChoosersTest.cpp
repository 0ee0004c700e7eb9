// Help pages, labelled sheet buttons and where the file and folder choosers open.

#include "system/QNFolderDialog.h"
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
#include <QPushButton>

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

// Return with the folder dialog's name field empty chooses nothing; a typed folder is taken.
TEST_F(HelpAndChoosersTest, TheFolderDialogRefusesAnEmptyName)
{
    const QString start = QDir::currentPath();
    QDir(start).mkdir(QStringLiteral("chosen"));
    QNFolderDialog dialog(nullptr, QStringLiteral("Folder"), start);
    dialog.setOption(QFileDialog::DontUseNativeDialog, true);
    dialog.show();
    QCoreApplication::processEvents();
    auto* name = dialog.findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
    ASSERT_NE(name, nullptr);
    name->clear();
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_NE(dialog.result(), QDialog::Accepted);
    name->setText(QStringLiteral("chosen"));
    dialog.accept();
    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    ASSERT_FALSE(dialog.selectedFiles().isEmpty());
    EXPECT_EQ(QFileInfo(dialog.selectedFiles().front()).fileName(), QStringLiteral("chosen"));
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
