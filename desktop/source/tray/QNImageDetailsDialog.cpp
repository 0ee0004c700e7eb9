/*
 * Shows one picture with its record's data, filling the texts at once while m_reader loads the
 * file in the background. The constructor starts the read first and builds the widgets afterwards;
 * the result handler stores the picture, clears m_loading and asks the frame to repaint.
 * PictureFrame keeps no copy: it looks at the dialog's m_picture and m_loading through references
 * each time it paints, so a change there needs only an update of the frame.
 */
#include "tray/QNImageDetailsDialog.h"

#include "model/definitions/EnumerationOption.h"
#include "model/records/ImageRecord.h"
#include "model/exceptions/QNException.h"
#include "xml/XercesLabelFile.h"
#include "imaging/ImageFileReader.h"
#include "controls/ControlId.h"
#include "text/LabelFormatter.h"
#include "controls/QNAppFonts.h"

#include <QFrame>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPainter>
#include <QVBoxLayout>

// The picture area: the picture scaled to fit, centred, aspect kept.
class QNImageDetailsDialog::PictureFrame : public QFrame {
public:
    PictureFrame(const QImage& picture, const bool& loading, QWidget* parent)
        : QFrame(parent), m_picture(picture), m_loading(loading)
    {
        setFrameShape(QFrame::Box);
        setFrameShadow(QFrame::Sunken);
        // Whole-number arithmetic: the least size is 568 by 394, with the halves cut off.
        setMinimumSize(379 * 3 / 2, 263 * 3 / 2);
    }

protected:
    void paintEvent(QPaintEvent* event) override
    {
        QFrame::paintEvent(event);
        // A null picture is still being read, could not be read or had no path; only the first
        // case gets a text.
        if (m_picture.isNull()) {
            if (m_loading) {
                QPainter painter(this);
                painter.setPen(palette().color(QPalette::PlaceholderText));
                painter.drawText(contentsRect(), Qt::AlignCenter | Qt::TextSingleLine,
                                 LabelText(XercesLabelFile::Instance().GetLabel("UIPictureLoading")));
            }
            return;
        }
        const QRect area = contentsRect().adjusted(2, 2, -2, -2);
        QSize size = m_picture.size();
        // Pictures are only ever made smaller: 2000 by 1000 in an area of 564 by 390 becomes 564
        // by 282, while 100 by 100 stays as it is.
        if (size.width() > area.width() || size.height() > area.height())
            size.scale(area.size(), Qt::KeepAspectRatio);
        // Half of the free space goes on each side; with a height of 282 in 390 the picture starts
        // 54 below the area's top.
        const QRect target(area.left() + (area.width() - size.width()) / 2,
                           area.top() + (area.height() - size.height()) / 2, size.width(),
                           size.height());
        QPainter painter(this);
        painter.setRenderHint(QPainter::SmoothPixmapTransform);
        painter.drawImage(target, m_picture);
    }

private:
    // Both refer to members of the dialog, which is the frame's parent and must outlive each
    // paint.
    const QImage& m_picture;
    const bool& m_loading;
};

namespace {

QLabel* ValueLabel(QWidget* parent, int id, const QString& text)
{
    auto* label = new QLabel(text, parent);
    ControlId::Set(label, id);
    // Keeps Qt from guessing rich text, so a value with tags in it shows as typed.
    label->setTextFormat(Qt::PlainText);
    label->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    label->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    label->setMinimumWidth(114 * 3 / 2);
    return label;
}

QLabel* NameLabel(QWidget* parent, int id, const QString& text)
{
    auto* label = new QLabel(text, parent);
    ControlId::Set(label, id);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

QNImageDetailsDialog::QNImageDetailsDialog(QWidget* parent, const QN::ImageRecord& record,
                                           const QString& displayPath)
    : QDialog(parent)
{
    XercesLabelFile& labels = XercesLabelFile::Instance();
    const QFont font = QNAppFonts::AppDefaultFont();
    setFont(font);

    if (!displayPath.isEmpty()) {
        m_loading = true;
        // The path is copied into the task, which then reads nothing from the dialog.
        const std::string path = displayPath.toStdString();
        m_reader.Run([path] { return ImageFileReader::LoadForViewing(path).GetImage(); },
                     [this](QImage picture, const std::string&) {
                         // A failure leaves the picture empty: the texts still tell what it is.
                         m_picture = std::move(picture);
                         m_loading = false;
                         // m_frame is null until the constructor has made the frame, and this
                         // handler is set up before that.
                         if (m_frame)
                             m_frame->update();
                     });
    }

    const QString number =
        LabelFormatter::Format(LabelText(labels.GetLabel("UIBlockImageNumber")),
                               {QString::number(record.GetImageId())});
    setWindowTitle(number);

    auto* picture = new PictureFrame(m_picture, m_loading, this);
    m_frame = picture;
    ControlId::Set(picture, PictureId);

    auto* box = new QGroupBox(number, this);
    ControlId::Set(box, NumberId);

    const EnumerationOption* format = record.GetFormat();
    // A record without a format shows an empty value.
    const QString extension = format ? LabelText(format->GetExtension()) : QString();

    auto* grid = new QGridLayout(box);
    grid->addWidget(NameLabel(box, DimensionsLabelId,
                              LabelText(labels.GetLabel("UIDialogImageDetailDimensions"))), 0, 0);
    grid->addWidget(ValueLabel(box, DimensionsId,
                               QStringLiteral("%1 x %2").arg(record.GetWidth()).arg(record.GetHeight())),
                    0, 1);
    grid->addWidget(NameLabel(box, FormatLabelId,
                              LabelText(labels.GetLabel("UIDialogImageDetailFileFormat"))), 1, 0);
    grid->addWidget(ValueLabel(box, FormatId, extension), 1, 1);
    grid->addWidget(NameLabel(box, CreationDateLabelId,
                              LabelText(labels.GetLabel("UIDialogImageDetailCreationDate"))), 0, 2);
    grid->addWidget(NameLabel(box, CreationTimeLabelId,
                              LabelText(labels.GetLabel("UIDialogImageDetailCreationTime"))), 1, 2);
    grid->addWidget(ValueLabel(box, CreationDateId,
                               LabelText(record.GetCreationDateTime().GetDateText())), 0, 3);
    grid->addWidget(ValueLabel(box, CreationTimeId,
                               LabelText(record.GetCreationDateTime().GetTimeText())), 1, 3);
    grid->setColumnStretch(1, 1);
    grid->setColumnStretch(3, 1);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(picture, 1);
    layout->addWidget(box);

    // The font goes to each child one by one, so this must come after the last widget is created.
    for (QWidget* w : findChildren<QWidget*>())
        w->setFont(font);
}

QNImageDetailsDialog::~QNImageDetailsDialog() = default;
