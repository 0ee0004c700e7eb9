#ifndef QN_UI_QNIMAGEDETAILSDIALOG_H
#define QN_UI_QNIMAGEDETAILSDIALOG_H

#include "imaging/BackgroundTask.h"

#include <QDialog>
#include <QImage>
#include <QString>

namespace QN {
class ImageRecord;
}
class QGroupBox;
class QLabel;

// One picture large, with its number, dimensions, file format and creation date and time.
// Modal, no buttons; closes with its close box or Esc.
//     QNImageDetailsDialog dialog(tray, image->GetRecord(), DisplayImagePath(image));
//     dialog.exec();
// displayPath is the file to show (the repository file or an overspilled picture's preview);
// it is read on a worker thread while the dialog shows "UIPictureLoading" in the picture
// area, and a file that cannot be read leaves the picture area empty.
class QNImageDetailsDialog : public QDialog {
    Q_OBJECT

public:
    // Control ids.
    static constexpr int PictureId = 20449;
    static constexpr int NumberId = 20440;
    static constexpr int DimensionsLabelId = 20441;
    static constexpr int DimensionsId = 20442;
    static constexpr int FormatLabelId = 20443;
    static constexpr int CreationDateLabelId = 20444;
    static constexpr int CreationTimeLabelId = 20445;
    static constexpr int FormatId = 20446;
    static constexpr int CreationDateId = 20447;
    static constexpr int CreationTimeId = 20448;

    QNImageDetailsDialog(QWidget* parent, const QN::ImageRecord& record, const QString& displayPath);
    ~QNImageDetailsDialog() override;

    // The picture as read (null while it is read and when it could not be read).
    const QImage& GetPicture() const { return m_picture; }
    bool IsLoading() const { return m_loading; }

private:
    class PictureFrame;

    QImage m_picture;
    bool m_loading = false;
    PictureFrame* m_frame = nullptr;
    BackgroundTask<QImage> m_reader{this};
};

#endif
