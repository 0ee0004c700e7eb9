#include "app/QNInstanceChannel.h"

#include "model/exceptions/DebugSink.h"

#include <QCryptographicHash>
#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>

#include <sys/socket.h>
#include <sys/types.h>
#include <unistd.h>

namespace {

const char* const FilesKey = "files";
const QByteArray Confirmation = QByteArrayLiteral("ok\n");

// The peer runs as this user (the socket's access alone could be widened by a umask).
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

bool QNInstanceChannel::SendToRunning(const QString& profileFolder, const QStringList& files,
                                      int timeoutMs)
{
    QLocalSocket socket;
    socket.connectToServer(ServerName(profileFolder));
    if (!socket.waitForConnected(timeoutMs))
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

bool QNInstanceChannel::Listen(const QString& profileFolder, Receiver receiver, QString* reason)
{
    const QString name = ServerName(profileFolder);
    QLocalServer::removeServer(name);
    m_server = new QLocalServer(this);
    m_server->setSocketOptions(QLocalServer::UserAccessOption);
    if (!m_server->listen(name)) {
        if (reason)
            *reason = m_server->errorString();
        delete m_server;
        m_server = nullptr;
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
