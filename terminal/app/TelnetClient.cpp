/*
 * Runs a Telnet session on a socket: received bytes go through libtelnet, whose events come back
 * to onEvent as data to show, bytes to write or protocol requests. Connect only starts the
 * attempt; telnet_ exists from the socket's connected signal until finish. Lost connections,
 * failed attempts and Close all end in finish, whose flag check keeps SessionClosed to one per
 * session.
 */
#include "TelnetClient.h"

#include <QTcpSocket>
#include <libtelnet.h>

namespace brisel {

namespace {

// Each row holds the option, our side's answer and what the peer is asked: we refuse to echo but
// let the peer do it. The row with -1 ends the table for libtelnet.
const telnet_telopt_t kOptions[] = {
    {TELNET_TELOPT_ECHO, TELNET_WONT, TELNET_DO},
    {TELNET_TELOPT_SGA, TELNET_WILL, TELNET_DO},
    {TELNET_TELOPT_TTYPE, TELNET_WILL, TELNET_DONT},
    {TELNET_TELOPT_BINARY, TELNET_WILL, TELNET_DO},
    {-1, 0, 0},
};

} // namespace

TTelnetClient::TTelnetClient(QObject* parent)
    : QObject(parent)
    , socket_(new QTcpSocket(this))
{
    connect(socket_, &QTcpSocket::connected, this, [this] {
        connecting_ = false;
        connected_ = true;
        lastError_.clear();
        // Created before the signal, so a slot can Send at once.
        telnet_ = telnet_init(kOptions, &TTelnetClient::eventHandler, 0, this);
        emit SessionConnected();
    });
    connect(socket_, &QTcpSocket::readyRead, this, &TTelnetClient::onReadyRead);
    connect(socket_, &QTcpSocket::disconnected, this, &TTelnetClient::finish);
    connect(socket_, &QTcpSocket::errorOccurred, this, [this](QAbstractSocket::SocketError) {
        if (socket_->state() != QAbstractSocket::ConnectedState) {
            // Only a failed attempt leaves a reason here; closing_ keeps out errors raised by
            // Close's own abort.
            if (connecting_ && !closing_)
                lastError_ = socket_->errorString();
            finish();
        }
    });
}

TTelnetClient::~TTelnetClient()
{
    // The child socket is deleted later, by QObject's destructor; its signals must not reach a
    // client whose members are gone.
    socket_->disconnect(this);
    if (telnet_)
        telnet_free(telnet_);
}

bool TTelnetClient::Connect(const QString& host, const QString& port)
{
    if (connecting_ || connected_)
        return false;
    bool ok = false;
    uint number = port.trimmed().toUInt(&ok);
    if (!ok || number == 0 || number > 65535) {
        lastError_ = QStringLiteral("the port must be a number from 1 to 65535");
        return false;
    }
    if (host.trimmed().isEmpty()) {
        lastError_ = QStringLiteral("no host given");
        return false;
    }
    lastError_.clear();
    connecting_ = true;
    socket_->connectToHost(host.trimmed(), static_cast<quint16>(number), QIODevice::ReadWrite,
                           QAbstractSocket::IPv4Protocol);
    return true;
}

void TTelnetClient::Close()
{
    if (!connecting_ && !connected_)
        return;
    // Closed by the user: no reason to report.
    lastError_.clear();
    closing_ = true;
    socket_->abort();
    closing_ = false;
    // Ends an attempt for which abort gave no disconnected signal; if finish has already run, this
    // returns at once.
    finish();
}

void TTelnetClient::finish()
{
    if (!connecting_ && !connected_)
        return;
    // Cleared before abort, whose disconnected signal can enter finish again.
    connecting_ = connected_ = false;
    if (telnet_) {
        telnet_free(telnet_);
        telnet_ = nullptr;
    }
    socket_->abort();
    emit SessionClosed();
}

void TTelnetClient::Send(const char* data, qsizetype size)
{
    if (telnet_ && connected_ && size > 0)
        telnet_send(telnet_, data, static_cast<size_t>(size));
}

void TTelnetClient::onReadyRead()
{
    QByteArray bytes = socket_->readAll();
    if (!telnet_)
        return;
    incoming_.clear();
    telnet_recv(telnet_, bytes.constData(), static_cast<size_t>(bytes.size()));
    if (!incoming_.isEmpty()) {
        QByteArray out;
        // Emitted after telnet_recv has returned, so a slot may call Close without freeing telnet_
        // under libtelnet. The swap leaves incoming_ empty should a slot lead back here.
        out.swap(incoming_);
        emit DataAvailable(out);
    }
}

void TTelnetClient::eventHandler(telnet_t*, telnet_event_t* event, void* self)
{
    static_cast<TTelnetClient*>(self)->onEvent(event);
}

void TTelnetClient::onEvent(telnet_event_t* event)
{
    switch (event->type) {
    case TELNET_EV_DATA:
        incoming_.append(event->data.buffer, static_cast<qsizetype>(event->data.size));
        break;
    case TELNET_EV_SEND:
        socket_->write(event->data.buffer, static_cast<qint64>(event->data.size));
        break;
    case TELNET_EV_TTYPE:
        if (event->ttype.cmd == TELNET_TTYPE_SEND)
            telnet_ttype_is(telnet_, "dumb");
        break;
    // Queued because this runs inside a libtelnet call: closing directly would free telnet_ while
    // it is in use.
    case TELNET_EV_ERROR:
        // A peer that breaks the protocol ends the session; the rest of its bytes are not shown.
        QMetaObject::invokeMethod(this, &TTelnetClient::Close, Qt::QueuedConnection);
        break;
    default:
        break;
    }
}

} // namespace brisel
