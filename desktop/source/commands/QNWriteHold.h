#ifndef QN_UI_QNWRITEHOLD_H
#define QN_UI_QNWRITEHOLD_H

#include <QElapsedTimer>
#include <QObject>
#include <QString>

class QWidget;

// Whether the catalogue refuses writes for now (the full check after an unclean end runs
// behind the window). The start sets it; commands and buttons that write read it in their
// update and stay disabled, and a window that is up follows Changed. RefuseIfHeld is the
// at-once answer of a command that is asked to write anyway.
class QNWriteHold : public QObject {
    Q_OBJECT

public:
    static QNWriteHold& Instance();

    static bool IsHeld();
    static void SetHeld(bool held);
    // Seconds since the hold began (0 when not held).
    static int HeldSeconds();
    // Why writes are held, in a sentence for the tips of the commands that are off: the check
    // runs (the default), or what the holder set for this hold (the check could not be done).
    static QString Reason();
    static void SetReason(const QString& reason);
    // When writes are held: tells so (the check runs, for how long so far, that nothing was
    // changed) and returns true; otherwise returns false and shows nothing.
    static bool RefuseIfHeld(QWidget* parent);

signals:
    void Changed(bool held);

private:
    QNWriteHold() = default;
    bool m_held = false;
    QElapsedTimer m_since;
    QString m_reason;
};

#endif
