#ifndef QN_APP_QNOPENEDFILES_H
#define QN_APP_QNOPENEDFILES_H

#include <QObject>
#include <QPointer>
#include <QStringList>

class QNMainFrame;

// Pictures the program was asked to open (on its command line, from the file manager's
// "Open with", or handed over by a later start): they are imported into the catalogue in
// Check mode, as the import wizard would with its settings, once no dialog is open and the
// catalogue takes writes (while its check runs they wait, the status bar says so, and they are
// imported when it has passed). The main window comes to the front each time.
class QNOpenedFiles : public QObject {
    Q_OBJECT
public:
    explicit QNOpenedFiles(QNMainFrame* frame, QObject* parent = nullptr);

    // Adds files (absolute paths) to what is imported next; an empty list only raises the window.
    void Open(const QStringList& files);

    // Files waiting for an import (for tests).
    const QStringList& Pending() const { return m_pending; }

    // How long to wait while a dialog is open before trying again.
    static constexpr int RetryMs = 300;

private:
    void Schedule(int delayMs);
    void Process();
    void RunImport();
    void TellWaiting();

    QPointer<QNMainFrame> m_frame;
    QStringList m_pending;
    bool m_scheduled = false;
    bool m_importing = false;
    QString m_toldWaiting; // what TellWaiting added to the status bar

};

#endif
