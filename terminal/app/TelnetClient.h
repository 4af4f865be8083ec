#pragma once
// One Telnet client session: libtelnet over a QTcpSocket, IPv4, terminal type "dumb", no local
// echo of its own. Data is 8-bit both ways; IAC is doubled on the wire by libtelnet.
#include <QByteArray>
#include <QObject>
#include <QString>

class QTcpSocket;
struct telnet_t;
union telnet_event_t;

namespace brisel {

class TTelnetClient : public QObject {
    Q_OBJECT
public:
    explicit TTelnetClient(QObject* parent = nullptr);
    ~TTelnetClient() override;

    // Starts connecting (not awaited); false when it cannot even start (bad port text).
    bool Connect(const QString& host, const QString& port);
    void Close();
    bool Connected() const { return connected_; }
    bool Connecting() const { return connecting_; }
    // Why the last attempt could not start or did not connect; empty once connected.
    const QString& LastError() const { return lastError_; }
    void Send(const char* data, qsizetype size);

signals:
    void SessionConnected();
    // Also when a connection attempt failed.
    void SessionClosed();
    void DataAvailable(const QByteArray& data);

private:
    static void eventHandler(telnet_t* telnet, telnet_event_t* event, void* self);
    void onEvent(telnet_event_t* event);
    void onReadyRead();
    void finish();

    QTcpSocket* socket_;
    telnet_t* telnet_ = nullptr;
    bool connected_ = false;
    bool connecting_ = false;
    bool closing_ = false;
    QByteArray incoming_; // data of one receive, emitted once
    QString lastError_;
};

} // namespace brisel
