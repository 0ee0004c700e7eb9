#ifndef QN_UI_QNPREVIEWPANEL_H
#define QN_UI_QNPREVIEWPANEL_H

#include "imaging/BackgroundTask.h"
#include "tray/QNRefreshablePanel.h"

#include <QFrame>
#include <QImage>
#include <QString>

// The tray's current picture, whole, fitted into the panel (Check mode's left pane and the
// upper row of the metadata panel). The file shown is the repository file, or for a picture
// on an overspill volume its preview. With no current picture the panel says
// "UIPreviewNoImageSelected" in the caption font, centred. The picture is read on a worker
// thread (a large picture or a costly metafile takes a while): until it arrives the panel
// says "UIPictureLoading", and a picture that is no longer the current one when it arrives
// is dropped. A picture whose file is missing or cannot be read says so, with the path.
class QNPreviewPanel : public QFrame, public QNRefreshablePanel {
    Q_OBJECT

public:
    // Pictures are read at most this large (they are shown fitted into the panel).
    static constexpr int MaxDecodeSide = 2048;

    explicit QNPreviewPanel(QWidget* parent = nullptr);
    ~QNPreviewPanel() override;

    // QNRefreshablePanel: shows the tray's CurrentImage (none without a tray).
    bool IsUnchanged() override { return true; }
    void ConfirmSave() override {}
    void Refresh() override;

    // A picture is shown (a current picture was there; its file may still have failed to load).
    bool IsShowingImage() const { return m_shown; }
    // The current picture's file is being read.
    bool IsLoading() const { return m_loading; }
    // The picture as read (null when none is shown or it could not be read).
    const QImage& GetPicture() const { return m_picture; }
    // The file last shown.
    const QString& GetPicturePath() const { return m_path; }
    // What the panel says instead of a picture that could not be read (empty otherwise).
    const QString& GetProblem() const { return m_problem; }
    // Where the picture is drawn in the client area (empty when none).
    QRect PictureRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool m_shown = false;
    bool m_loading = false;
    QImage m_picture;
    QString m_path;
    QString m_problem;
    BackgroundTask<QImage> m_reader{this};
};

#endif
