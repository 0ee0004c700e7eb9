#ifndef QN_APP_QNOPENEDFILES_H
#define QN_APP_QNOPENEDFILES_H

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <functional>

class QNMainFrame;

// Pictures the program was asked to open (on its command line, from the file manager's
// "Open with", or handed over by a later start): they are imported into the catalogue in
// Check mode, as the import wizard would with its settings, once no dialog is open and the
// catalogue takes writes (while its check runs they wait, the status bar says so, and they are
// imported when it has passed). The main window comes to the front each time. The window is
// the current one: a recovery at start replaces it, and what waits is imported by the new one.
// What is still waiting when the run ends is named to the user (TellLeftOver).
class QNOpenedFiles : public QObject {
    Q_OBJECT
public:
    using FrameSource = std::function<QNMainFrame*()>;
    // currentFrame: the main window of now (null while there is none).
    explicit QNOpenedFiles(FrameSource currentFrame, QObject* parent = nullptr);
    // Always the one window.
    explicit QNOpenedFiles(QNMainFrame* frame, QObject* parent = nullptr);

    // Adds files (absolute paths) to what is imported next; an empty list only raises the window.
    void Open(const QStringList& files);

    // Files waiting for an import (for tests).
    const QStringList& Pending() const { return m_pending; }

    // At the end of the run: names the files that were not imported (a box, and stderr);
    // nothing is imported after it.
    void TellLeftOver();

    // How long to wait while a dialog is open before trying again.
    static constexpr int RetryMs = 300;

private:
    void Schedule(int delayMs);
    void Process();
    void RunImport();
    void TellWaiting();
    QNMainFrame* Frame() const;

    FrameSource m_currentFrame;
    QStringList m_pending;
    bool m_scheduled = false;
    bool m_importing = false;
    bool m_ended = false;
    QString m_toldWaiting; // what TellWaiting added to the status bar

};

#endif
