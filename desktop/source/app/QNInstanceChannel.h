#ifndef QN_APP_QNINSTANCECHANNEL_H
#define QN_APP_QNINSTANCECHANNEL_H

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>

class QLocalServer;
class QLocalSocket;

// The way a second start reaches the program that already runs on the same profile: instead
// of being refused, it hands over the files it was asked to import (none: the running program
// comes to the front) and ends. A local socket per profile folder, open to the same user only
// (the socket file's access and the peer's credentials are both checked).
class QNInstanceChannel : public QObject {
    Q_OBJECT
public:
    // files: absolute paths; an empty list only brings the running window to the front.
    using Receiver = std::function<void(const QStringList& files)>;

    explicit QNInstanceChannel(QObject* parent = nullptr);
    ~QNInstanceChannel() override;

    // The socket's name for a profile folder (absolute; the same folder gives the same name).
    static QString ServerName(const QString& profileFolder);

    // Hands the files to the program running on profileFolder; true once it confirmed them,
    // false when none answers within timeoutMs.
    static bool SendToRunning(const QString& profileFolder, const QStringList& files,
                              int timeoutMs = 3000);

    // Starts answering later starts on profileFolder. Call while holding the profile's lock:
    // a socket left by a run that died is removed first. False (with the reason) when the
    // socket cannot be made; the program then runs without it.
    bool Listen(const QString& profileFolder, Receiver receiver, QString* reason = nullptr);

    // The largest message taken (a list of paths); a longer one is dropped.
    static constexpr qint64 MaxMessageBytes = 4 * 1024 * 1024;

private:
    void OnConnection();
    void OnReadable(QLocalSocket* socket);

    QLocalServer* m_server = nullptr;
    Receiver m_receiver;
};

#endif
