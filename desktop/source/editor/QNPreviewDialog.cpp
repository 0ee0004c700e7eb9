/*
 * Builds the shared shell of a dialog with a live preview: a reduced copy of the source picture, a
 * canvas that shows it, an empty layout for a subclass's controls, and OK and Cancel. A subclass
 * passes an operation to RenewPreview, which applies it to a fresh copy of m_working and hands the
 * result to ShowPreview. Because m_working is not touched after construction, successive
 * operations do not add up.
 */
#include "editor/QNPreviewDialog.h"

#include "model/exceptions/DebugSink.h"
#include "model/exceptions/QNException.h"
#include "xml/XercesLabelFile.h"
#include "imaging/ImageOperations.h"
#include "controls/ControlId.h"
#include "text/LabelFormatter.h"
#include "controls/QNAppFonts.h"
#include "editor/QNEditorCanvas.h"

#include <QDialogButtonBox>
#include <QFrame>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

namespace {

// The template's preview frame, 276 x 222 dialog units of the 8-point dialog font.
constexpr int PreviewWidth = 414;
constexpr int PreviewHeight = 361;

} // namespace

// The short side is cut, not rounded: 1000 x 333 gives 500 x 166. It can reach 0, as 2000 x 3
// gives 500 x 0, so the constructor raises each side to at least 1.
QSize QNPreviewDialog::WorkingSize(int width, int height)
{
    if (width > height && width > PreviewSide)
        return QSize(PreviewSide, static_cast<int>(static_cast<double>(height) * PreviewSide / width));
    if (width <= height && height > PreviewSide)
        return QSize(static_cast<int>(static_cast<double>(width) * PreviewSide / height), PreviewSide);
    return QSize(width, height);
}

QNPreviewDialog::QNPreviewDialog(const RasterImage& source, QWidget* parent) : QDialog(parent), m_working(source)
{
    if (m_working.IsAllocated()) {
        const QSize size = WorkingSize(m_working.GetWidth(), m_working.GetHeight());
        if (size != QSize(m_working.GetWidth(), m_working.GetHeight())) {
            // A failed reduction is only logged, and the dialog goes on with what m_working holds.
            try {
                ImageOperations::Resize(m_working, std::max(size.width(), 1), std::max(size.height(), 1),
                                        ImageOperations::ResizeFast);
            } catch (const QN::QNException& e) {
                QN::DebugOutput("Preview copy not reduced: " + e.GetMessage());
            }
        }
    }

    auto* layout = new QVBoxLayout(this);
    m_frame = new QFrame(this);
    ControlId::Set(m_frame, PreviewFrameId);
    m_frame->setFrameShape(QFrame::StyledPanel);
    m_frame->setFrameShadow(QFrame::Sunken);
    m_frame->setMinimumSize(PreviewWidth, PreviewHeight);
    auto* frameLayout = new QVBoxLayout(m_frame);
    frameLayout->setContentsMargins(1, 1, 1, 1);
    m_preview = new QNEditorCanvas(m_frame);
    m_preview->setFrameShape(QFrame::NoFrame);
    m_preview->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_preview->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_preview->setFocusPolicy(Qt::NoFocus);
    m_preview->SetZoomMode(QNEditorCanvas::ZoomFit, false);
    frameLayout->addWidget(m_preview);
    layout->addWidget(m_frame, 1);

    // Stays empty here; its place between the frame and the buttons is fixed now, whatever a
    // subclass adds later.
    m_controls = new QVBoxLayout;
    layout->addLayout(m_controls);

    m_buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    ControlId::Set(m_buttons->button(QDialogButtonBox::Ok), 1);
    ControlId::Set(m_buttons->button(QDialogButtonBox::Cancel), 2);
    connect(m_buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(m_buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(m_buttons);

    ShowPreview(m_working);
}

QNPreviewDialog::~QNPreviewDialog() = default;

const RasterImage& QNPreviewDialog::GetPreview() const { return m_preview->Bitmap(); }

// Call this last in a subclass's constructor: findChildren sees only the widgets that exist by
// then, so a control added later misses the font.
void QNPreviewDialog::FinishControls(const QString& title)
{
    XercesLabelFile& labels = XercesLabelFile::Instance();
    setWindowTitle(title);
    m_buttons->button(QDialogButtonBox::Ok)->setText(LabelText(labels.GetLabel("UIDialogOK")));
    m_buttons->button(QDialogButtonBox::Cancel)->setText(LabelText(labels.GetLabel("UIDialogCancel")));
    const QFont font = QNAppFonts::AppDefaultFont();
    setFont(font);
    for (QWidget* child : findChildren<QWidget*>())
        child->setFont(font);
}

// An unallocated picture skips the operation but is still shown. Only the QNException family is
// caught; other exceptions reach the caller.
void QNPreviewDialog::RenewPreview(const std::function<void(RasterImage& picture)>& operation)
{
    RasterImage picture = m_working;
    if (picture.IsAllocated()) {
        try {
            operation(picture);
        } catch (const QN::QNException& e) {
            QN::DebugOutput("Preview not renewed: " + e.GetMessage());
            // The operation may have stopped halfway, so its partial result is replaced by the
            // untouched copy.
            picture = m_working;
        }
    }
    ShowPreview(picture);
}

void QNPreviewDialog::ShowPreview(const RasterImage& picture)
{
    // Automatic painting is off while the bitmap is exchanged and on again afterwards.
    m_preview->EnableAutoPaint(false);
    m_preview->SetBitmap(picture);
    m_preview->EnableAutoPaint(true);
}
