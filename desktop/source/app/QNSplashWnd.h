#ifndef QN_UI_QNSPLASHWND_H
#define QN_UI_QNSPLASHWND_H

#include <QBasicTimer>
#include <QObject>
#include <QPixmap>
#include <QPointer>
#include <QString>
#include <QWidget>

// The picture shown over the main window at start-up. It closes itself after 2000 ms or at the
// first key or mouse-button press anywhere in the program; that press is consumed. Only one
// splash exists at a time, and none until SetEnabled(true).
class QNSplashWnd : public QWidget {
    Q_OBJECT

public:
    static constexpr int DisplayMilliseconds = 2000;

    // Allows or forbids splash windows (start-up allows them).
    static void SetEnabled(bool enabled);
    static bool IsEnabled();
    // Shows the picture over parent (centred on it) when enabled and no splash is shown.
    // False when not enabled, a splash is shown already or the picture cannot be read.
    static bool ShowSplash(QWidget* parent, const QString& picturePath);
    // The splash with a progress line below the picture, for work before the main window
    // exists (the check of the catalogue): centred on the screen, whether or not splashes are
    // enabled; it stays until CloseProgress, and input does not close it. False when a
    // splash is shown already or the picture cannot be read.
    static bool ShowProgress(const QString& picturePath, const QString& text);
    static void SetProgressText(const QString& text);
    static void CloseProgress();
    // The splash shown now, or null.
    static QNSplashWnd* Current();
    bool IsProgress() const { return m_progress; }
    const QString& ProgressText() const { return m_progressText; }
    // Offered every event of the program while a splash is shown: a key press or a mouse
    // button press closes the splash and is consumed (true); anything else gives false.
    static bool HandleInputMessage(QEvent* event);

    ~QNSplashWnd() override;

protected:
    QNSplashWnd(QWidget* parent, const QPixmap& picture, bool progress = false);
    void paintEvent(QPaintEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    // Destroys the splash and repaints the main window.
    void CloseSplash();

    class InputFilter;

    QPixmap m_picture;
    QBasicTimer m_timer;
    QPointer<QWidget> m_owner;
    InputFilter* m_filter = nullptr;
    bool m_progress = false;
    QString m_progressText;
};

#endif
