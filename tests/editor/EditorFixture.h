#ifndef QN_TESTS_EDITOR_EDITORFIXTURE_H
#define QN_TESTS_EDITOR_EDITORFIXTURE_H

// Pictures for the editor: real PNG, JPEG and BMP files in the repository of a temporary
// profile with their catalogue entries, pictures in memory whose pixels show which way they
// were turned, and the main window.

#include "commands/CommandsFixture.h"
#include "editor/CanvasMouse.h"

#include "filecomments/QNImageComments.h"
#include "imaging/RasterImage.h"
#include "editor/QNEditorCanvas.h"
#include "editor/QNImageEditor.h"

#include <QApplication>
#include <QColor>
#include <QCoreApplication>
#include <QDialog>
#include <QImage>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <string>

namespace QNEditorTest {

namespace fs = std::filesystem;

// Format codes of the shipped data elements.
constexpr int FormatJpeg = 1;
constexpr int FormatPng = 2;
constexpr int FormatBmp = 3;

// A w x h picture whose top-left corner is red, top-right green, bottom-left blue and the
// rest a grey ramp, so that turns and mirrors can be told apart.
inline QImage Marked(int w, int h)
{
    QImage image(w, h, QImage::Format_RGB32);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            image.setPixel(x, y, qRgb(60 + (x * 100) / w, 60 + (y * 100) / h, 120));
    auto corner = [&](int x0, int y0, QRgb colour) {
        for (int y = y0; y < y0 + h / 4; ++y)
            for (int x = x0; x < x0 + w / 4; ++x)
                image.setPixel(x, y, colour);
    };
    corner(0, 0, qRgb(255, 0, 0));
    corner(w - w / 4, 0, qRgb(0, 255, 0));
    corner(0, h - h / 4, qRgb(0, 0, 255));
    return image;
}

// The colour near a corner (0 top-left, 1 top-right, 2 bottom-left, 3 bottom-right).
inline QRgb Corner(const QImage& image, int which)
{
    const int x = (which % 2 == 0) ? 2 : image.width() - 3;
    const int y = (which < 2) ? 2 : image.height() - 3;
    return image.pixel(x, y) & 0xFFFFFF;
}

// Runs fn on the next modal dialog once the event loop has shown it. A dialog that fn leaves
// open is rejected two seconds later, so that no test waits for ever.
inline void OnNextDialog(const std::function<void(QDialog&)>& fn)
{
    QTimer::singleShot(0, [fn] {
        QPointer<QDialog> dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
        if (!dialog)
            return;
        fn(*dialog);
        QTimer::singleShot(2000, [dialog] {
            if (dialog && dialog->isVisible())
                dialog->reject();
        });
    });
}

class EditorFixture : public QNCommandsTest::CommandsFixture {
protected:
    void TearDown() override
    {
        if (editor) {
            editor->DiscardUndoHistory();
            delete editor.data();
        }
        CommandsFixture::TearDown();
    }

    // A catalogued picture in the repository: a w x h marked picture written in the format,
    // 24 bits a pixel in its record, with a camera model among its comments when asked.
    Image* FilePicture(int formatCode, int w = 120, int h = 80, const std::string& camera = {})
    {
        Image* image = Manager().CreateImage();
        ImageRecord* record = image->GetRecord();
        record->SetFormat(XercesDataElementManager::Instance().OptionByCode("MetadataTechnicalFormat", formatCode));
        record->SetColorDepthLabel(24);
        record->SetWidth(w);
        record->SetHeight(h);
        image->SetStorage(Manager().GetStorageById(1));
        image = Manager().InsertNewImage(image);
        const char* qtFormat = formatCode == FormatJpeg ? "JPEG" : formatCode == FormatPng ? "PNG" : "BMP";
        const std::string path = image->GetFilePath();
        EXPECT_TRUE(Marked(w, h).save(QString::fromStdString(path), qtFormat, 95)) << path;
        if (!camera.empty()) {
            QNImageComments comments;
            comments.SetExifValue("Exif.Image.Model", camera);
            comments.WriteToFile(path, w, h);
        }
        return image;
    }

    // Opens the editor over the main window, waits for its picture (read on a worker) and
    // lets its posted fit run.
    QNImageEditor& OpenEditor(Image* image)
    {
        if (!frame)
            MakeFrame();
        editor = QNImageEditor::Open(image, frame.get());
        EXPECT_TRUE(QTest::qWaitFor([this] { return !editor->Canvas()->IsLoading(); }, 10000));
        Settle();
        return *editor;
    }

    QNEditorCanvas& Canvas() { return *editor->Canvas(); }
    void DrawSelection(const Rectangle& pixels) { QNEditorTest::DrawSelection(Canvas(), pixels); }
    QImage Pixels() { return editor->Canvas()->Bitmap().GetImage(); }
    bool Enabled(int id) { return editor->QueryCommand(id).IsEnabled(); }

    // Closes the editor and lets its deferred deletion run.
    void CloseEditor()
    {
        editor->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        Settle();
    }

    QPointer<QNImageEditor> editor;
};

} // namespace QNEditorTest

#endif
