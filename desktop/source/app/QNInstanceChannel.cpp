#include "app/QNInstanceChannel.h"

#include "model/exceptions/DebugSink.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>

#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <chrono>
#include <memory>
#include <thread>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/types.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const char* const FilesKey = "files";
const QByteArray Confirmation = QByteArrayLiteral("ok\n");

// A folder only this user can enter: a directory (not a link to one) owned by the user, with
// no access for group or others. With create, it is made when missing and narrowed to 0700
// when the user owns it with wider access.
bool IsPrivateFolder(const QString& path, bool create)
{
    const QByteArray local = QFile::encodeName(path);
    if (create && ::mkdir(local.constData(), 0700) != 0 && errno != EEXIST)
        return false;
    struct stat info {};
    if (::lstat(local.constData(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid())
        return false;
    if ((info.st_mode & 077) == 0)
        return true;
    return create && ::chmod(local.constData(), 0700) == 0;
}

// The freedesktop place for this user's sockets, when it is set and really the user's own.
QString RuntimeFolder()
{
    const QString folder = QString::fromLocal8Bit(qgetenv("XDG_RUNTIME_DIR"));
    if (folder.isEmpty() || !QDir::isAbsolutePath(folder) || !IsPrivateFolder(folder, false))
        return QString();
    return QDir::cleanPath(folder);
}

// The folder under /tmp for machines without a runtime folder; never the user's TMPDIR, which
// can be deep enough to pass the socket address's limit.
QString TmpFolder()
{
    return QStringLiteral("/tmp/qncatalogue-%1").arg(static_cast<qulonglong>(::getuid()));
}

// Whether a socket path fits the address (with its terminating NUL).
bool FitsSocketAddress(const QString& path)
{
    return static_cast<std::size_t>(QFile::encodeName(path).size()) < sizeof(sockaddr_un {}.sun_path);
}

// The peer runs as this user (the socket's access alone could be widened by a umask, and any
// user may take a name in the abstract namespace).
bool PeerIsThisUser(const QLocalSocket* socket)
{
    struct ucred credentials {};
    socklen_t length = sizeof(credentials);
    const int fd = static_cast<int>(socket->socketDescriptor());
    if (fd < 0 || ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &length) != 0)
        return false;
    return credentials.uid == ::getuid();
}

} // namespace

QNInstanceChannel::QNInstanceChannel(QObject* parent) : QObject(parent) {}

QNInstanceChannel::~QNInstanceChannel()
{
    if (m_server)
        m_server->close();
}

QString QNInstanceChannel::ServerName(const QString& profileFolder)
{
    const QString folder = QDir(profileFolder).absolutePath();
    const QByteArray digest =
        QCryptographicHash::hash(folder.toUtf8(), QCryptographicHash::Sha256).toHex().left(24);
    return QStringLiteral("qncatalogue-%1-%2")
        .arg(static_cast<qulonglong>(::getuid()))
        .arg(QString::fromLatin1(digest));
}

std::vector<QNInstanceChannel::Address> QNInstanceChannel::Addresses(const QString& profileFolder)
{
    const QString name = ServerName(profileFolder);
    std::vector<Address> addresses;
    const QString runtime = RuntimeFolder();
    for (const QString& folder : {runtime, TmpFolder()}) {
        const QString path = folder + QLatin1Char('/') + name;
        if (!folder.isEmpty() && FitsSocketAddress(path))
            addresses.push_back({path, false});
    }
    addresses.push_back({name, true});
    return addresses;
}

bool QNInstanceChannel::Connect(QLocalSocket& socket, const QString& profileFolder, int timeoutMs)
{
    using Clock = std::chrono::steady_clock;
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (const Address& address : Addresses(profileFolder)) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
        if (left <= 0)
            break;
        socket.abort();
        socket.setSocketOptions(address.abstract ? QLocalSocket::AbstractNamespaceOption
                                                 : QLocalSocket::NoOptions);
        socket.connectToServer(address.name);
        if (!socket.waitForConnected(static_cast<int>(left)))
            continue;
        if (PeerIsThisUser(&socket))
            return true;
        QN::DebugOutput("Instance channel: the socket at " + address.name.toStdString() +
                        " belongs to another user; not used");
    }
    socket.abort();
    return false;
}

bool QNInstanceChannel::SendToRunning(const QString& profileFolder, const QStringList& files,
                                      int timeoutMs)
{
    QLocalSocket socket;
    if (!Connect(socket, profileFolder, timeoutMs))
        return false;
    QJsonObject message;
    message.insert(QLatin1String(FilesKey), QJsonArray::fromStringList(files));
    socket.write(QJsonDocument(message).toJson(QJsonDocument::Compact) + '\n');
    if (!socket.waitForBytesWritten(timeoutMs))
        return false;
    QByteArray answer;
    while (!answer.contains('\n')) {
        if (!socket.waitForReadyRead(timeoutMs))
            return false;
        answer += socket.readAll();
    }
    socket.disconnectFromServer();
    return answer == Confirmation;
}

bool QNInstanceChannel::SendToStarting(const QString& profileFolder, const QStringList& files,
                                       const std::function<bool()>& starting, int waitMs)
{
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(waitMs);
    for (;;) {
        if (SendToRunning(profileFolder, files))
            return true;
        if (!starting() || std::chrono::steady_clock::now() >= until)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
}

bool QNInstanceChannel::Listen(const QString& profileFolder, Receiver receiver, QString* reason)
{
    // The folder under /tmp is made here; the runtime folder is the session's.
    IsPrivateFolder(TmpFolder(), true);
    QStringList failures;
    for (const Address& address : Addresses(profileFolder)) {
        if (!address.abstract && !IsPrivateFolder(QFileInfo(address.name).path(), false))
            continue;
        auto server = std::make_unique<QLocalServer>(this);
        if (address.abstract) {
            server->setSocketOptions(QLocalServer::AbstractNamespaceOption);
        } else {
            QLocalServer::removeServer(address.name);
            server->setSocketOptions(QLocalServer::UserAccessOption);
        }
        if (server->listen(address.name)) {
            m_server = server.release();
            m_address = address;
            break;
        }
        failures << QStringLiteral("%1: %2").arg(address.name, server->errorString());
    }
    if (!m_server) {
        if (reason)
            *reason = failures.join(QStringLiteral("; "));
        return false;
    }
    m_receiver = std::move(receiver);
    connect(m_server, &QLocalServer::newConnection, this, &QNInstanceChannel::OnConnection);
    return true;
}

void QNInstanceChannel::OnConnection()
{
    while (QLocalSocket* socket = m_server->nextPendingConnection()) {
        if (!PeerIsThisUser(socket)) {
            QN::DebugOutput("Instance channel: a connection of another user refused");
            socket->abort();
            socket->deleteLater();
            continue;
        }
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadable(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (socket->bytesAvailable() > 0)
            OnReadable(socket);
    }
}

void QNInstanceChannel::OnReadable(QLocalSocket* socket)
{
    // The message is one line; it stays in the socket's buffer until it is whole.
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > MaxMessageBytes) {
            QN::DebugOutput("Instance channel: an overlong message dropped");
            socket->abort();
        }
        return;
    }
    const QByteArray line = socket->readLine(MaxMessageBytes + 1);
    QJsonParseError error {};
    const QJsonDocument document = QJsonDocument::fromJson(line.trimmed(), &error);
    if (error.error != QJsonParseError::NoError || !document.isObject()) {
        QN::DebugOutput("Instance channel: an unreadable message dropped");
        socket->abort();
        return;
    }
    QStringList files;
    for (const QJsonValue& value : document.object().value(QLatin1String(FilesKey)).toArray()) {
        const QString path = value.toString();
        // Only absolute paths: the sender's working folder is not this program's.
        if (!path.isEmpty() && QDir::isAbsolutePath(path))
            files << QDir::cleanPath(path);
    }
    socket->write(Confirmation);
    socket->flush();
    socket->disconnectFromServer();
    if (m_receiver)
        m_receiver(files);
}
