#ifndef QN_APP_QNINSTANCECHANNEL_H
#define QN_APP_QNINSTANCECHANNEL_H

#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

class QLocalServer;
class QLocalSocket;

// The way a second start reaches the program that already runs on the same profile: instead
// of being refused, it hands over the files it was asked to import (none: the running program
// comes to the front) and ends. A local socket per profile folder, open to the same user only:
// the socket lives in a folder of the user's own ($XDG_RUNTIME_DIR, else a 0700 folder under
// /tmp), and both ends check the other's credentials. Where that path cannot fit a socket
// address (108 bytes), the socket takes Linux's abstract namespace instead.
class QNInstanceChannel : public QObject {
    Q_OBJECT
public:
    // files: absolute paths; an empty list only brings the running window to the front.
    using Receiver = std::function<void(const QStringList& files)>;

    explicit QNInstanceChannel(QObject* parent = nullptr);
    ~QNInstanceChannel() override;

    // The socket's name for a profile folder (absolute; the same folder gives the same name).
    static QString ServerName(const QString& profileFolder);

    // Where a socket can be: a path (a file in a folder of the user's own) or a name in the
    // abstract namespace.
    struct Address {
        QString name;
        bool abstract = false;
    };
    // The addresses a later start tries for profileFolder, the listener's first: the runtime
    // folder's socket, the one in the per-user folder under /tmp, the abstract name. A path
    // that does not fit a socket address is left out.
    static std::vector<Address> Addresses(const QString& profileFolder);

    // Connects socket to the program running on profileFolder, at the first address that
    // answers as this user; false when none does within timeoutMs.
    static bool Connect(QLocalSocket& socket, const QString& profileFolder, int timeoutMs);

    // Hands the files to the program running on profileFolder; true once it confirmed them,
    // false when none answers within timeoutMs.
    static bool SendToRunning(const QString& profileFolder, const QStringList& files,
                              int timeoutMs = 3000);
    // The same, for a program that may still be starting: while starting() says so (it holds
    // the profile and listens only once its start is done), tries again for at most waitMs.
    static bool SendToStarting(const QString& profileFolder, const QStringList& files,
                               const std::function<bool()>& starting, int waitMs);

    // Starts answering later starts on profileFolder. Call while holding the profile's lock:
    // a socket left by a run that died is removed first. False (with the reason) when the
    // socket cannot be made at any address; the program then runs without it.
    bool Listen(const QString& profileFolder, Receiver receiver, QString* reason = nullptr);
    // The address Listen took (empty name before).
    const Address& ListeningAt() const { return m_address; }

    // The largest message taken (a list of paths); a longer one is dropped.
    static constexpr qint64 MaxMessageBytes = 4 * 1024 * 1024;

private:
    void OnConnection();
    void OnReadable(QLocalSocket* socket);

    QLocalServer* m_server = nullptr;
    Address m_address;
    Receiver m_receiver;
};

#endif
