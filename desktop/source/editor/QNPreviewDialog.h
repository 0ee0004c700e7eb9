#ifndef QN_UI_QNPREVIEWDIALOG_H
#define QN_UI_QNPREVIEWDIALOG_H

#include "imaging/RasterImage.h"

#include <QDialog>
#include <QSize>

#include <functional>

class QDialogButtonBox;
class QFrame;
class QNEditorCanvas;
class QVBoxLayout;

// The common part of the editor's value dialogs: a working copy of the picture, reduced so
// that its longer side is at most PreviewSide pixels, and a preview pane (control 12101) that
// shows the effect of the value on that copy, fitted. Each change of the value starts again
// from the working copy. OK and Cancel sit at the bottom.
class QNPreviewDialog : public QDialog {
    Q_OBJECT

public:
    static constexpr int PreviewSide = 500;
    static constexpr int PreviewFrameId = 12101;

    // The size of the working copy of a w x h picture: a wide picture longer than 500 becomes
    // 500 x trunc(h * 500 / w), an upright or square one 500 high; others keep their size.
    static QSize WorkingSize(int width, int height);

    const RasterImage& GetWorkingCopy() const { return m_working; }
    // The picture the preview shows.
    const RasterImage& GetPreview() const;
    QNEditorCanvas* PreviewPane() const { return m_preview; }

protected:
    QNPreviewDialog(const RasterImage& source, QWidget* parent);
    ~QNPreviewDialog() override;

    // The layout between the preview and the buttons, for the dialog's own controls.
    QVBoxLayout* ControlsLayout() const { return m_controls; }
    // Gives every control the program's default font and sets the texts of OK and Cancel.
    void FinishControls(const QString& title);
    // Starts the preview again from the working copy with the operation applied to it; a
    // failing operation leaves the copy unchanged in the preview.
    void RenewPreview(const std::function<void(RasterImage& picture)>& operation);
    void ShowPreview(const RasterImage& picture);

private:
    RasterImage m_working;
    QFrame* m_frame = nullptr;
    QNEditorCanvas* m_preview = nullptr;
    QVBoxLayout* m_controls = nullptr;
    QDialogButtonBox* m_buttons = nullptr;
};

#endif
