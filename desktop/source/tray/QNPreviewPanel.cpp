/*
 * Shows the tray's current picture, read in the background and painted from stored state. Refresh
 * resets that state, finds the file and starts the reader; the reader's completion handler stores
 * the picture or a problem text and asks for a repaint. paintEvent only looks at the stored
 * fields, so a change to them needs an update() to become visible.
 */
#include "tray/QNPreviewPanel.h"

#include "model/exceptions/DebugSink.h"
#include "model/exceptions/QNException.h"
#include "xml/XercesLabelFile.h"
#include "imaging/ImageFileReader.h"
#include "files/ImageFileHelpers.h"
#include "text/LabelFormatter.h"
#include "controls/QNAppFonts.h"
#include "tray/QNImageTray.h"

#include <QApplication>
#include <QPaintEvent>
#include <QPainter>

namespace {

// Without installed QNAppFonts the application font at 14 points stands in.
QFont CaptionFont()
{
    if (const QNAppFonts* fonts = QNAppFonts::Installed())
        return fonts->Caption();
    QFont font = QApplication::font();
    font.setPointSize(14);
    return font;
}

// Reads the picture no larger than it is shown.
QImage ReadPicture(const std::string& path)
{
    const ImageFileInfo info = ImageFileReader::ReadInfo(path);
    QSize size(info.DisplayWidth(), info.DisplayHeight());
    const int side = QNPreviewPanel::MaxDecodeSide;
    // Only pictures over the limit are scaled, keeping their proportions: 6000 x 4000 is read as
    // 2048 x 1365, while 800 x 600 is loaded as it is.
    if (size.width() > side || size.height() > side)
        return ImageFileReader::LoadScaled(path, size.scaled(side, side, Qt::KeepAspectRatio)).GetImage();
    return ImageFileReader::Load(path).GetImage();
}

} // namespace

QNPreviewPanel::QNPreviewPanel(QWidget* parent) : QFrame(parent)
{
    setFrameStyle(QFrame::Box | QFrame::Sunken);
    setAutoFillBackground(true);
    setBackgroundRole(QPalette::Base);
    setCursor(Qt::ArrowCursor);
    // The registry keeps a bare pointer, so the destructor has to take it out again or a later
    // refresh would call a destroyed panel.
    RegisterPanel(this);
}

QNPreviewPanel::~QNPreviewPanel() { UnregisterPanel(this); }

void QNPreviewPanel::Refresh()
{
    QNImageTray* tray = QNImageTray::Instance();
    Image* image = tray ? tray->CurrentImage() : nullptr;
    m_picture = QImage();
    m_path.clear();
    m_problem.clear();
    m_loading = false;
    // An earlier read is cancelled before anything else is decided, so its picture cannot turn up
    // under the new selection, or after the selection became empty.
    m_reader.Cancel();
    if (!image) {
        m_shown = false;
        update();
        return;
    }
    m_shown = true;
    std::string path;
    try {
        // If this throws, path stays empty: no read is started and the problem text is what gets
        // painted.
        path = DisplayImagePath(image);
    } catch (const QNException& e) {
        QN::DebugOutput("Preview: picture not shown: " + e.GetMessage());
        m_problem = PictureFileProblem(path, e.GetMessage());
    }
    m_path = QString::fromLocal8Bit(path.c_str());
    if (!path.empty()) {
        m_loading = true;
        // The path is captured by value because the read goes on after Refresh has returned.
        m_reader.Run([path] { return ReadPicture(path); },
                     [this, path](QImage picture, const std::string& error) {
                         if (!error.empty()) {
                             QN::DebugOutput("Preview: picture not shown: " + error);
                             m_problem = PictureFileProblem(path, error);
                         }
                         m_picture = std::move(picture);
                         m_loading = false;
                         update();
                     });
    }
    update();
}

QRect QNPreviewPanel::PictureRect() const
{
    if (!m_shown || m_picture.isNull())
        return QRect();
    const QRect area = contentsRect();
    QSize size = m_picture.size();
    // Pictures are only ever shrunk to fit: 2048 x 1365 in an area of 1024 x 1024 is drawn at 1024
    // x 682, and a smaller picture keeps its size in the centre.
    if (size.width() > area.width() || size.height() > area.height())
        size = size.scaled(area.size(), Qt::KeepAspectRatio);
    QRect r(QPoint(0, 0), size);
    r.moveCenter(area.center());
    return r;
}

void QNPreviewPanel::paintEvent(QPaintEvent* event)
{
    QFrame::paintEvent(event);
    QPainter painter(this);
    const QRect area = contentsRect();
    if (m_shown) {
        painter.fillRect(area, palette().color(QPalette::Base));
        // An empty rectangle means there is no picture to draw, which leaves the loading text,
        // then the problem text, and otherwise just the background.
        const QRect target = PictureRect();
        if (!target.isEmpty()) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(target, m_picture);
        } else if (m_loading) {
            painter.setPen(palette().color(QPalette::PlaceholderText));
            painter.drawText(area, Qt::AlignCenter | Qt::TextSingleLine,
                             LabelText(XercesLabelFile::Instance().GetLabel("UIPictureLoading")));
        } else if (!m_problem.isEmpty()) {
            painter.setPen(palette().color(QPalette::WindowText));
            painter.drawText(area.adjusted(8, 8, -8, -8), Qt::AlignCenter | Qt::TextWordWrap, m_problem);
        }
        return;
    }
    painter.fillRect(area, palette().color(QPalette::Dark));
    painter.setFont(CaptionFont());
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(area, Qt::AlignCenter | Qt::TextSingleLine,
                     LabelText(XercesLabelFile::Instance().GetLabel("UIPreviewNoImageSelected")));
}
