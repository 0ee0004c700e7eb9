// The image editor: opening over the hidden main window and closing back to it, the command
// rules (trim-rectangle mode, the history), undo, the picture commands with the dialogs,
// saving over the picture's file (formats and factors, comments, record, thumbnail, failures
// that keep the file), the closing question, and the recorded window placement.

#include "controls/QNProgressWnd.h"
#include "editor/EditorFixture.h"
#include "system/QNScreenPlacement.h"
#include "imaging/CostlyMetafiles.h"

#include "model/exceptions/QNException.h"
#include "xml/XercesConfigurationFile.h"
#include "imaging/ImageFileReader.h"
#include "picture/DecodeBudget.h"
#include "commands/QNCommandIds.h"
#include "editor/QNGammaDialog.h"
#include "commands/QNWriteHold.h"
#include "files/ImageFileHelpers.h"
#include "tray/QNImageTray.h"
#include "frame/QNModeViewCommands.h"
#include "editor/QNRotateDialog.h"

#include <QAction>
#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QTest>
#include <QWindow>
#include <QMouseEvent>
#include <QSlider>
#include <QToolBar>

#include <gtest/gtest.h>

namespace {

namespace fs = std::filesystem;
using Editor = QNImageEditor;
using QNEditorTest::Corner;
using QNEditorTest::FormatBmp;
using QNEditorTest::FormatJpeg;
using QNEditorTest::FormatPng;

class EditorTest : public QNEditorTest::EditorFixture {
protected:
    std::string Thumbnails(Image* image) const
    {
        return Sql("SELECT COUNT(*) FROM QNThumbnail WHERE imageId = " + std::to_string(image->GetImageId()) + ";");
    }
    // Files other than the picture's left in the repository (temporary files of a save).
    std::vector<std::string> Leftovers(Image* image) const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(File("repository")))
            if (e.path().filename() != fs::path(image->GetFilePath()).filename())
                names.push_back(e.path().filename().string());
        return names;
    }

    static constexpr int PictureCommands[] = {Editor::CommandEqualize, Editor::CommandGamma,   Editor::CommandRotate,
                                              Editor::CommandRotateCCW, Editor::CommandRotateCW,
                                              Editor::CommandFlipHorizontally, Editor::CommandFlipVertically};
};

TEST_F(EditorTest, OpeningHidesTheMainWindowAndClosingWithoutChangesBringsItBack)
{
    Image* image = FilePicture(FormatPng, 120, 80);
    OpenEditor(image);
    EXPECT_FALSE(frame->isVisible());
    EXPECT_TRUE(editor->isVisible());
    EXPECT_EQ(editor->windowTitle(), Label("UIImageEditor"));
    EXPECT_EQ(editor->GetImage(), image);
    EXPECT_EQ(Pixels().size(), QSize(120, 80));
    EXPECT_EQ(Canvas().GetToolType(), QNEditorCanvas::ToolPan);
    // Fitted, then held at that percent.
    EXPECT_EQ(Canvas().GetZoomMode(), QNEditorCanvas::ZoomPercent);
    Canvas().SetZoomMode(QNEditorCanvas::ZoomFit, false);
    const int fit = Canvas().GetZoomPercent();
    EXPECT_GT(fit, 100);
    for (int id : {Editor::CommandSave, Editor::CommandRevert, Editor::CommandUndo, Editor::CommandTrim})
        EXPECT_FALSE(Enabled(id)) << id;
    for (int id : PictureCommands)
        EXPECT_TRUE(Enabled(id)) << id;
    EXPECT_TRUE(editor->QueryCommand(Editor::CommandPan).IsChecked());

    // Toolbar: 14 entries with separators at 2, 6 and 9, texts and the main window's tooltips.
    const QList<QAction*> buttons = editor->ToolbarActions();
    ASSERT_EQ(buttons.size(), 14);
    for (int i : {2, 6, 9})
        EXPECT_TRUE(buttons[i]->isSeparator()) << i;
    EXPECT_TRUE(buttons[0]->text().isEmpty());
    EXPECT_EQ(buttons[3]->text(), Label("UIToolbarDrag"));
    EXPECT_EQ(buttons[13]->text(), Label("UIToolbarRotateRight"));
    EXPECT_EQ(buttons[0]->toolTip(), frame->ToolTipText(QNCommand::Save));
    EXPECT_EQ(buttons[11]->toolTip(), Label("UIToolTipRotate"));
    // Every text comes from the label file (a missing key would show the key itself).
    for (QAction* popup : editor->menuBar()->actions()) {
        EXPECT_FALSE(popup->text().startsWith("Menu")) << popup->text().toStdString();
        for (QAction* item : popup->menu()->actions())
            EXPECT_FALSE(item->text().startsWith("Menu")) << item->text().toStdString();
    }
    for (QAction* button : buttons)
        EXPECT_FALSE(button->text().startsWith("UI") || button->toolTip().startsWith("UI"))
            << button->text().toStdString();

    CloseEditor();
    EXPECT_TRUE(prompts.empty());
    EXPECT_TRUE(editor.isNull());
    EXPECT_TRUE(frame->isVisible());
    EXPECT_FALSE(frame->isMinimized());
}

// The picture is read on a worker: the editor is up at once, says that it is loading, and
// offers its picture commands only once the picture is there. A metafile too costly to draw
// leaves the editor without a picture and without a message.
TEST_F(EditorTest, ThePictureIsReadWhileTheEditorIsAlreadyUp)
{
    if (!frame)
        MakeFrame();
    Image* image = FilePicture(FormatPng, 120, 80);
    editor = QNImageEditor::Open(image, frame.get());
    EXPECT_TRUE(editor->isVisible());
    EXPECT_TRUE(Canvas().IsLoading());
    for (int id : PictureCommands)
        EXPECT_FALSE(Enabled(id)) << id;
    QTRY_VERIFY(!Canvas().IsLoading());
    Settle();
    EXPECT_EQ(Pixels().size(), QSize(120, 80));
    for (int id : PictureCommands)
        EXPECT_TRUE(Enabled(id)) << id;
    CloseEditor();

    Questions questions;
    Image* costly = FilePicture(FormatPng, 120, 80);
    {
        // 1,000 ellipses on a picture of 16 megapixels, under the picture's name.
        QByteArray wmf = QNImagingTest::CostlyMetafiles::Ellipses(4000, 1000);
        QFile file(QString::fromStdString(costly->GetFilePath()));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(wmf);
    }
    editor = QNImageEditor::Open(costly, frame.get());
    QTRY_VERIFY(!Canvas().IsLoading());
    Settle();
    EXPECT_FALSE(Canvas().Bitmap().IsAllocated());
    for (int id : PictureCommands)
        EXPECT_FALSE(Enabled(id)) << id;
    // The editor says why it shows nothing.
    ASSERT_EQ(questions.asked.size(), 1u);
    std::string told = questions.asked[0].text.toStdString();
    EXPECT_NE(told.find("cannot be read"), std::string::npos) << told;
    EXPECT_NE(told.find(costly->GetFilePath()), std::string::npos) << told;
    CloseEditor();

    // A picture whose file is missing says so, naming it.
    questions.asked.clear();
    Image* gone = FilePicture(FormatPng, 120, 80);
    fs::remove(gone->GetFilePath());
    editor = QNImageEditor::Open(gone, frame.get());
    QTRY_VERIFY(!Canvas().IsLoading());
    Settle();
    ASSERT_EQ(questions.asked.size(), 1u);
    told = questions.asked[0].text.toStdString();
    EXPECT_NE(told.find("missing"), std::string::npos) << told;
    EXPECT_NE(told.find(gone->GetFilePath()), std::string::npos) << told;
}

// The main window comes back in the state it had (maximised here), raised and active, also
// when the window manager's answer to the editor's minimising arrives only after the close.
TEST_F(EditorTest, ClosingBringsTheMainWindowBackAsItWas)
{
    Image* image = FilePicture(FormatPng, 120, 80);
    MakeFrame();
    frame->showMaximized();
    QTest::qWait(10);
    ASSERT_TRUE(frame->isMaximized());
    OpenEditor(image);
    EXPECT_FALSE(frame->isVisible());
    CloseEditor();
    EXPECT_TRUE(frame->isVisible());
    EXPECT_TRUE(frame->isMaximized());
    EXPECT_FALSE(frame->isMinimized());

    // The late minimising, as the window system reports it.
    ASSERT_NE(frame->windowHandle(), nullptr);
    frame->windowHandle()->setWindowStates(Qt::WindowMinimized);
    QTest::qWait(20);
    EXPECT_FALSE(frame->isMinimized());
    EXPECT_TRUE(frame->isMaximized());
    EXPECT_TRUE(frame->isVisible());

    // Later, a minimising is the user's own.
    QTest::qWait(QNImageEditor::LateMinimiseMs + 100);
    frame->windowHandle()->setWindowStates(Qt::WindowMinimized);
    QTest::qWait(20);
    EXPECT_TRUE(frame->isMinimized());
}

TEST_F(EditorTest, TheRectangleToolAllowsOnlyTrimAndTrimmingEndsIt)
{
    OpenEditor(FilePicture(FormatPng, 120, 80));
    ASSERT_TRUE(editor->ExecuteCommand(Editor::CommandBorder));
    EXPECT_TRUE(Canvas().GetSelectionMode());
    EXPECT_TRUE(editor->QueryCommand(Editor::CommandBorder).IsChecked());
    EXPECT_FALSE(editor->QueryCommand(Editor::CommandPan).IsChecked());
    for (int id : PictureCommands)
        EXPECT_FALSE(Enabled(id)) << id;
    EXPECT_FALSE(Enabled(Editor::CommandTrim));
    EXPECT_FALSE(editor->ExecuteCommand(Editor::CommandRotateCW));
    EXPECT_EQ(editor->UndoCount(), 0);

    DrawSelection(Rectangle(10, 20, 70, 60));
    EXPECT_TRUE(Enabled(Editor::CommandTrim));
    const QRgb inside = Pixels().pixel(10, 20);
    ASSERT_TRUE(editor->ExecuteCommand(Editor::CommandTrim));
    EXPECT_EQ(Pixels().size(), QSize(60, 40));
    EXPECT_EQ(Pixels().pixel(0, 0), inside);
    EXPECT_EQ(Canvas().GetToolType(), QNEditorCanvas::ToolPan);
    EXPECT_FALSE(Canvas().GetSelectionMode());
    EXPECT_FALSE(Canvas().HasSelection());
    EXPECT_FALSE(Enabled(Editor::CommandTrim));
    EXPECT_EQ(editor->UndoCount(), 1);
    EXPECT_TRUE(Enabled(Editor::CommandSave));
}

TEST_F(EditorTest, WhileAnOperationRunsTheEditorIsDisabled)
{
    OpenEditor(FilePicture(FormatPng, 60, 40));
    Canvas().BeginProcessing();
    EXPECT_TRUE(Canvas().IsProcessing());
    EXPECT_FALSE(editor->isEnabled());
    EXPECT_TRUE(Canvas().StatusCallBack(50));  // an operation always goes on
    // The window cannot be closed meanwhile.
    editor->close();
    Settle();
    ASSERT_FALSE(editor.isNull());
    // Nor can the progress window: it stays up over the disabled editor until the end.
    QNProgressWnd* progress = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<QNProgressWnd*>(w); p && p->isVisible())
            progress = p;
    ASSERT_NE(progress, nullptr);
    progress->close();
    EXPECT_TRUE(Canvas().StatusCallBack(60));
    Settle();
    EXPECT_TRUE(progress->isVisible());
    EXPECT_FALSE(progress->IsCancelled());
    EXPECT_FALSE(editor->isEnabled());
    Canvas().EndProcessing();
    EXPECT_FALSE(Canvas().IsProcessing());
    EXPECT_TRUE(editor->isEnabled());
}

TEST_F(EditorTest, UndoGoesBackOneChangeAtATime)
{
    OpenEditor(FilePicture(FormatPng, 120, 80));
    const QImage loaded = Pixels();
    const int percent = Canvas().GetZoomPercent();

    editor->ExecuteCommand(Editor::CommandRotateCW);
    // Quarter turns leave the zoom alone.
    EXPECT_EQ(Canvas().GetZoomPercent(), percent);
    EXPECT_EQ(Pixels().size(), QSize(80, 120));
    EXPECT_EQ(Corner(Pixels(), 1), qRgb(255, 0, 0) & 0xFFFFFF);  // red went to the top right
    const QImage turned = Pixels();
    editor->ExecuteCommand(Editor::CommandFlipHorizontally);
    EXPECT_EQ(Corner(Pixels(), 0), qRgb(255, 0, 0) & 0xFFFFFF);
    const QImage mirrored = Pixels();
    editor->ExecuteCommand(Editor::CommandEqualize);
    EXPECT_EQ(editor->UndoCount(), 3);

    ASSERT_TRUE(editor->ExecuteCommand(Editor::CommandUndo));
    EXPECT_EQ(Pixels(), mirrored);
    editor->ExecuteCommand(Editor::CommandUndo);
    EXPECT_EQ(Pixels(), turned);
    editor->ExecuteCommand(Editor::CommandUndo);
    EXPECT_EQ(Pixels(), loaded);
    for (int id : {Editor::CommandSave, Editor::CommandRevert, Editor::CommandUndo})
        EXPECT_FALSE(Enabled(id)) << id;

    // Vertical flip, then revert: the file's picture again and an empty history.
    editor->ExecuteCommand(Editor::CommandFlipVertically);
    EXPECT_EQ(Corner(Pixels(), 2), qRgb(255, 0, 0) & 0xFFFFFF);
    ASSERT_TRUE(editor->ExecuteCommand(Editor::CommandRevert));
    EXPECT_EQ(Pixels(), loaded);
    EXPECT_FALSE(editor->IsChanged());
}

TEST_F(EditorTest, PicturesAreSavedAsPngOrJpegWithTheImportSettings)
{
    XercesConfigurationFile& config = XercesConfigurationFile::Instance();
    struct Case {
        const char* format;
        int quality, compression;
        int code, factor;
    };
    const Case cases[] = {{"image/jpeg", 10, 6, 101, 2}, {"image/jpeg", 0, 6, 101, 232}, {"image/jpeg", 8, 6, 101, 48},
                          {"image/png", 8, 5, 75, 0},    {"image/png", 8, 3, 75, 3},    {"image/png", 8, 9, 75, 9}};
    for (const Case& c : cases) {
        config.SetInt("ImportFileQuality", c.quality);
        config.SetInt("ImportFileCompression", c.compression);
        const Editor::SaveFormat f = Editor::SaveFormatFor(c.format);
        EXPECT_EQ(f.code, c.code) << c.format << " " << c.quality << " " << c.compression;
        EXPECT_EQ(f.factor, c.factor) << c.format << " " << c.quality << " " << c.compression;
    }
    for (const char* other : {"image/bmp", "image/tiff", "wmf", ""}) {
        try {
            Editor::SaveFormatFor(other);
            ADD_FAILURE() << other;
        } catch (const QNException& e) {
            EXPECT_EQ(e.GetCode(), 145);
            EXPECT_EQ(e.GetMessage(), "Image format was not png or jpeg. Could not save.");
        }
    }
}

TEST_F(EditorTest, SavingReplacesTheFileKeepsItsCommentsAndRenewsSizeAndThumbnail)
{
    Image* image = FilePicture(FormatJpeg, 120, 80, "Editor camera");
    QNImageTray tray;
    tray.AddImageWithThumbnail(image, false);
    OpenEditor(image);
    EXPECT_EQ(editor->GetComments().GetValueText("Exif.Image.Model"), "Editor camera");
    editor->ExecuteCommand(Editor::CommandRotateCW);
    ASSERT_TRUE(editor->ExecuteCommand(Editor::CommandSave));
    EXPECT_TRUE(prompts.empty()) << prompts.front();

    const std::string path = image->GetFilePath();
    const ImageFileInfo info = ImageFileReader::ReadInfo(path);
    EXPECT_EQ(info.width, 80);
    EXPECT_EQ(info.height, 120);
    EXPECT_EQ(info.format, "jpeg");
    QNImageComments written;
    written.ReadFromFile(path);
    EXPECT_EQ(written.GetValueText("Exif.Image.Model"), "Editor camera");
    EXPECT_EQ(image->GetRecord()->GetWidth(), 80);
    EXPECT_EQ(image->GetRecord()->GetHeight(), 120);
    EXPECT_EQ(Sql("SELECT width, height FROM QNImage WHERE imageId = " + std::to_string(image->GetImageId()) + ";"),
              "80|120");
    EXPECT_EQ(Thumbnails(image), "1");
    EXPECT_FALSE(editor->IsChanged());
    EXPECT_FALSE(Enabled(Editor::CommandSave));
    EXPECT_TRUE(Leftovers(image).empty()) << Leftovers(image).front();

    // Closing after the save asks nothing.
    CloseEditor();
    EXPECT_TRUE(prompts.empty());
}

TEST_F(EditorTest, TheStoredRowTakesWhatTheRewriteChanged)
{
    // A JPEG whose record claims a depth the format cannot hold, with the file's size stored.
    Image* image = FilePicture(FormatJpeg, 120, 80);
    const std::string path = image->GetFilePath();
    const auto before = fs::file_size(path);
    image->GetRecord()->SetColorDepthLabel(32);
    image->GetRecord()->SetFileSize(static_cast<unsigned>(before));
    image->Save();
    XercesConfigurationFile::Instance().SetInt("ImportFileQuality", 1);

    OpenEditor(image);
    editor->ExecuteCommand(Editor::CommandRotateCW);
    ASSERT_TRUE(editor->ExecuteCommand(Editor::CommandSave));
    const auto after = fs::file_size(path);
    ASSERT_LT(after, before); // the lowest quality makes it shrink
    const ImageFileInfo written = ImageFileReader::ReadInfo(path);
    EXPECT_EQ(Sql("SELECT fileSize, colorDepthLabel, width, height FROM QNImage WHERE imageId = " +
                  std::to_string(image->GetImageId()) + ";"),
              std::to_string(after) + "|" + std::to_string(written.bitsPerPixel) + "|80|120");
    EXPECT_EQ(written.bitsPerPixel, 24);
    EXPECT_EQ(image->GetRecord()->GetFileSize(), after);
}

TEST_F(EditorTest, SavingAnOverspillPictureRenewsItsPreview)
{
    Storage* volume = Volume("volume");
    Image* image = OverspillPicture(volume, "a.jpg");
    const std::string path = image->GetFilePath();
    ASSERT_TRUE(QNEditorTest::Marked(120, 80).save(QString::fromStdString(path), "JPEG", 95));
    image->GetRecord()->SetColorDepthLabel(24);
    image->GetRecord()->SetWidth(120);
    image->GetRecord()->SetHeight(80);
    image->Save();
    const std::string preview = image->GetPreviewPath();
    DisplayImagePath(image); // the preview as the tray makes it
    ASSERT_TRUE(fs::exists(preview));
    EXPECT_EQ(QImage(QString::fromStdString(preview)).size(), PreviewSize(120, 80));

    OpenEditor(image);
    editor->ExecuteCommand(Editor::CommandRotateCW);
    ASSERT_TRUE(editor->ExecuteCommand(Editor::CommandSave));
    EXPECT_TRUE(prompts.empty()) << prompts.front();
    // The preview shows the turned picture: upright, its top-left corner the blue one.
    const QImage shown(QString::fromStdString(preview));
    EXPECT_EQ(shown.size(), PreviewSize(80, 120));
    const QRgb corner = Corner(shown, 0);
    EXPECT_LT(qRed(corner), 80);
    EXPECT_GT(qBlue(corner), 170);
    EXPECT_EQ(Sql("SELECT fileSize, width, height FROM QNImage WHERE imageId = " +
                  std::to_string(image->GetImageId()) + ";"),
              std::to_string(fs::file_size(path)) + "|80|120");
    // Nothing but the preview lies in the repository.
    EXPECT_EQ(Leftovers(image), std::vector<std::string>{fs::path(preview).filename().string()});
}

// A picture that cannot be saved back (any format but PNG and JPEG) opens read-only: the status
// bar says so from the start, no command that changes it is offered, so no work can be lost at
// Save or at closing; looking at it (zoom, pan, magnifier) still works.
TEST_F(EditorTest, APictureThatIsNeitherPngNorJpegOpensReadOnlyWithNoEditOffered)
{
    Image* image = FilePicture(FormatBmp, 60, 40);
    const std::string before = QNTest::ReadFile(image->GetFilePath());
    OpenEditor(image);
    EXPECT_TRUE(editor->IsReadOnly());
    auto* notice = editor->findChild<QLabel*>(QStringLiteral("readOnlyNotice"));
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    EXPECT_TRUE(notice->text().contains(QStringLiteral("BMP"))) << notice->text().toStdString();
    for (int id : PictureCommands) {
        EXPECT_FALSE(editor->QueryCommand(id).IsEnabled()) << id;
        EXPECT_FALSE(editor->ExecuteCommand(id)) << id;
    }
    for (int id : {Editor::CommandBorder, Editor::CommandTrim, Editor::CommandSave, Editor::CommandUndo})
        EXPECT_FALSE(editor->QueryCommand(id).IsEnabled()) << id;
    for (int id : {Editor::CommandPan, Editor::CommandMagGlass, Editor::CommandZoomIn, Editor::CommandFitToWindow})
        EXPECT_TRUE(editor->QueryCommand(id).IsEnabled()) << id;
    EXPECT_EQ(editor->UndoCount(), 0);

    // Nothing to lose: the editor closes without a question, the file as it was.
    CloseEditor();
    EXPECT_TRUE(editor.isNull());
    EXPECT_TRUE(prompts.empty());
    EXPECT_EQ(QNTest::ReadFile(image->GetFilePath()), before);
    EXPECT_TRUE(frame->isVisible());
}

// While the check after an unclean end holds the catalogue's writes a save could not be kept:
// the editor opens read-only and says why.
TEST_F(EditorTest, WhileWritesAreHeldEveryPictureOpensReadOnly)
{
    QNWriteHold::SetHeld(true);
    struct Release {
        ~Release() { QNWriteHold::SetHeld(false); }
    } release;
    OpenEditor(FilePicture(FormatPng, 60, 40));
    EXPECT_TRUE(editor->IsReadOnly());
    auto* notice = editor->findChild<QLabel*>(QStringLiteral("readOnlyNotice"));
    ASSERT_NE(notice, nullptr);
    EXPECT_EQ(notice->text(), Label("UIImageEditorWritesHeld"));
    for (int id : PictureCommands)
        EXPECT_FALSE(editor->QueryCommand(id).IsEnabled()) << id;
    CloseEditor();
}

// A picture too large to decode whole within the decoding limit opens at the largest size the
// limit allows, read-only: the status bar says at what size and why, nothing that changes it is
// offered and Save refuses, so the smaller picture never replaces the file.
TEST_F(EditorTest, APictureTooLargeToDecodeWholeOpensReducedAndReadOnly)
{
    Image* image = FilePicture(FormatJpeg, 2000, 1000);
    const std::string before = QNTest::ReadFile(image->GetFilePath());
    // 8 MB whole; reduced inside the decoder, a little more than half its size fits.
    DecodeBudget::Instance().SetLimit(5 << 20);
    struct Restore {
        ~Restore() { DecodeBudget::Instance().SetLimit(0); }
    } restore;
    OpenEditor(image);
    ASSERT_TRUE(Canvas().Bitmap().IsAllocated());
    const QSize shown = Pixels().size();
    EXPECT_GT(shown.width(), 1000);
    EXPECT_LT(shown.width(), 2000);
    EXPECT_TRUE(editor->IsReadOnly());
    auto* notice = editor->findChild<QLabel*>(QStringLiteral("reducedNotice"));
    ASSERT_NE(notice, nullptr);
    EXPECT_TRUE(notice->isVisible());
    const QString said = notice->text();
    EXPECT_TRUE(said.contains(QStringLiteral("2000 x 1000"))) << said.toStdString();
    EXPECT_TRUE(said.contains(QStringLiteral("%1 x %2").arg(shown.width()).arg(shown.height()))) << said.toStdString();
    for (int id : PictureCommands) {
        EXPECT_FALSE(Enabled(id)) << id;
        EXPECT_FALSE(editor->ExecuteCommand(id)) << id;
    }
    for (int id : {Editor::CommandBorder, Editor::CommandTrim, Editor::CommandSave, Editor::CommandRevert})
        EXPECT_FALSE(Enabled(id)) << id;
    for (int id : {Editor::CommandPan, Editor::CommandMagGlass, Editor::CommandZoomIn, Editor::CommandActualSize})
        EXPECT_TRUE(Enabled(id)) << id;
    // Asked to save all the same, it refuses and writes nothing.
    EXPECT_THROW(editor->SaveEditedImage(), QNException);
    EXPECT_EQ(QNTest::ReadFile(image->GetFilePath()), before);
    EXPECT_EQ(image->GetRecord()->GetWidth(), 2000);
    CloseEditor();
    EXPECT_TRUE(prompts.empty());
    EXPECT_EQ(QNTest::ReadFile(image->GetFilePath()), before);
}

TEST_F(EditorTest, PngAndJpegPicturesOpenWithTheirTools)
{
    for (int format : {FormatPng, FormatJpeg}) {
        OpenEditor(FilePicture(format, 60, 40));
        EXPECT_FALSE(editor->IsReadOnly()) << format;
        EXPECT_EQ(editor->findChild<QLabel*>(QStringLiteral("readOnlyNotice")), nullptr) << format;
        for (int id : PictureCommands)
            EXPECT_TRUE(editor->QueryCommand(id).IsEnabled()) << format << " " << id;
        CloseEditor();
    }
}

TEST_F(EditorTest, AFileThatCannotBeReplacedIsKeptAndNothingElseChanges)
{
    Image* image = FilePicture(FormatPng, 60, 40);
    OpenEditor(image);
    editor->ExecuteCommand(Editor::CommandRotateCCW);
    // Something the new file cannot be renamed over now stands where the picture was.
    const fs::path path = image->GetFilePath();
    fs::remove(path);
    fs::create_directory(path);
    QNTest::WriteFile(path / "keep", "kept");

    editor->ExecuteCommand(Editor::CommandSave);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(QNTest::ReadFile(path / "keep"), "kept");
    EXPECT_EQ(editor->UndoCount(), 1);
    EXPECT_EQ(image->GetRecord()->GetWidth(), 60);
    EXPECT_EQ(Thumbnails(image), "0");
    EXPECT_TRUE(Leftovers(image).empty()) << Leftovers(image).front();
}

TEST_F(EditorTest, TheClosingQuestion)
{
    Image* image = FilePicture(FormatPng, 60, 40);
    const std::string before = QNTest::ReadFile(image->GetFilePath());
    OpenEditor(image);
    editor->ExecuteCommand(Editor::CommandEqualize);
    editor->ExecuteCommand(Editor::CommandRotateCW);

    answers.push_back(QMessageBox::Cancel);
    editor->close();
    Settle();
    ASSERT_FALSE(editor.isNull());
    EXPECT_EQ(editor->UndoCount(), 2);
    ASSERT_EQ(prompts.size(), 1u);
    EXPECT_EQ(prompts[0], Label("UIImageEditorSaveChanges").toStdString());

    answers.push_back(QMessageBox::Yes);
    CloseEditor();
    EXPECT_TRUE(editor.isNull());
    EXPECT_NE(QNTest::ReadFile(image->GetFilePath()), before);
    EXPECT_EQ(ImageFileReader::ReadInfo(image->GetFilePath()).width, 40);
    EXPECT_EQ(image->GetRecord()->GetWidth(), 40);
    EXPECT_TRUE(frame->isVisible());
}

TEST_F(EditorTest, FreeRotationAndGammaTakeTheirValuesFromTheDialogs)
{
    OpenEditor(FilePicture(FormatPng, 120, 80));
    const QImage loaded = Pixels();

    // Cancel changes nothing.
    QNEditorTest::OnNextDialog([](QDialog& d) { d.reject(); });
    editor->ExecuteCommand(Editor::CommandGamma);
    EXPECT_EQ(editor->UndoCount(), 0);
    EXPECT_EQ(Pixels(), loaded);

    QNEditorTest::OnNextDialog([](QDialog& d) {
        dynamic_cast<QNGammaDialog&>(d).Slider()->setValue(150);
        d.accept();
    });
    editor->ExecuteCommand(Editor::CommandGamma);
    EXPECT_EQ(editor->UndoCount(), 1);
    EXPECT_GT(qGreen(Pixels().pixel(60, 40)), qGreen(loaded.pixel(60, 40)));

    QNEditorTest::OnNextDialog([](QDialog& d) {
        dynamic_cast<QNRotateDialog&>(d).SetRotationAngle(90);
        d.accept();
    });
    editor->ExecuteCommand(Editor::CommandRotate);
    EXPECT_EQ(Pixels().size(), QSize(80, 120));

    // Turned by 10 degrees and trimmed to the rectangle inside the turned picture.
    QNEditorTest::OnNextDialog([](QDialog& d) {
        auto& rotate = dynamic_cast<QNRotateDialog&>(d);
        rotate.TrimBox()->setChecked(true);
        rotate.SetRotationAngle(10);
        d.accept();
    });
    editor->ExecuteCommand(Editor::CommandRotate);
    const Rectangle crop = QNRotateDialog::AutoCropRect(10, 80, 120);
    EXPECT_EQ(Pixels().size(), QSize(crop.GetWidth(), crop.GetHeight()));
    EXPECT_EQ(editor->UndoCount(), 3);
}

TEST_F(EditorTest, ATurnThatNoLongerFitsAtTheCurrentZoomIsFitted)
{
    OpenEditor(FilePicture(FormatPng, 600, 100));
    editor->showNormal();
    editor->resize(800, 500);
    Settle();
    editor->ExecuteCommand(Editor::CommandActualSize);
    EXPECT_EQ(Canvas().GetZoomPercent(), 100);
    QNEditorTest::OnNextDialog([](QDialog& d) {
        dynamic_cast<QNRotateDialog&>(d).SetRotationAngle(90);
        d.accept();
    });
    editor->ExecuteCommand(Editor::CommandRotate);
    EXPECT_EQ(Pixels().size(), QSize(100, 600));
    EXPECT_LT(Canvas().GetZoomPercent(), 100);
    EXPECT_EQ(Canvas().GetZoomMode(), QNEditorCanvas::ZoomPercent);
}

TEST_F(EditorTest, ThePlacementIsRecordedAfterOpeningButNotWhileMinimised)
{
    XercesConfigurationFile& config = XercesConfigurationFile::Instance();
    config.SetBool("EditorWindowMaximized", false);
    config.SetRect("EditorWindowPosition", Rectangle(30, 40, 730, 540));
    OpenEditor(FilePicture(FormatPng, 60, 40));
    EXPECT_EQ(editor->geometry(), QRect(30, 40, 700, 500));

    editor->setGeometry(50, 60, 700, 500);
    Settle();
    Rectangle r = config.GetRect("EditorWindowPosition");
    EXPECT_EQ(r.GetX1(), 50);
    EXPECT_EQ(r.GetY1(), 60);
    EXPECT_EQ(r.GetX2(), 750);
    EXPECT_EQ(r.GetY2(), 560);

    editor->showMaximized();
    Settle();
    EXPECT_TRUE(config.GetBool("EditorWindowMaximized"));
    editor->showNormal();
    Settle();
    EXPECT_FALSE(config.GetBool("EditorWindowMaximized"));

    editor->showMinimized();
    Settle();
    editor->setGeometry(10, 10, 600, 400);
    Settle();
    r = config.GetRect("EditorWindowPosition");
    EXPECT_EQ(r.GetX1(), 50);
}

// A stored place that reaches beyond the screen (the test screen is 800 x 800) is brought
// inside its available area.
TEST_F(EditorTest, AStoredPlaceBeyondTheScreenIsBroughtInside)
{
    XercesConfigurationFile& config = XercesConfigurationFile::Instance();
    config.SetBool("EditorWindowMaximized", false);
    config.SetRect("EditorWindowPosition", Rectangle(0, 90, 1100, 840));
    OpenEditor(FilePicture(FormatPng, 60, 40));
    const QRect area = QNScreenPlacement::AvailableArea(editor->geometry());
    EXPECT_TRUE(area.contains(editor->frameGeometry()))
        << editor->x() << "," << editor->y() << " " << editor->width() << "x" << editor->height() << " in "
        << area.x() << "," << area.y() << " " << area.width() << "x" << area.height();
}

TEST_F(EditorTest, TheEditImageCommandOpensTheEditorForTheTraysCurrentPicture)
{
    EXPECT_TRUE(QNModeViewCommands::HasEditorOpener());
    Image* a = FilePicture(FormatPng, 60, 40);
    Image* b = FilePicture(FormatPng, 50, 30);
    MakeFrame();
    Switch(2);
    QNImageTray tray;
    tray.AddImageWithThumbnail(a, false);
    tray.AddImageWithThumbnail(b, false);
    tray.SetSelected(1, true);
    ASSERT_TRUE(frame->ExecuteCommand(QNCommand::EditImage));
    QNImageEditor* opened = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* e = qobject_cast<QNImageEditor*>(w))
            opened = e;
    ASSERT_NE(opened, nullptr);
    editor = opened;
    EXPECT_EQ(editor->GetImage(), b);
    Settle();
    EXPECT_FALSE(frame->isVisible());
    CloseEditor();
    EXPECT_TRUE(frame->isVisible());
}

} // namespace
