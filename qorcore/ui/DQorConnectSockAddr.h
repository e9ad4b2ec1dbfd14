#pragma once
// Asks for the IPv4 address and port of a socket to connect to. On "Connect" the given socket address is changed
// to the dotted address and port typed.
#include <QDialog>
#include <QString>

class IPAddressCtrl;
class QLineEdit;
class SockAddress;

class DQorConnectSockAddr : public QDialog
{
    Q_OBJECT
public:
    enum { IDD = 21046, IDC_IPADDRESS = 8201, IDC_PORT = 8202 };

    DQorConnectSockAddr(const QString& title, SockAddress& target, QWidget* parent = nullptr);

    // The address in host byte order (first octet in the highest byte) and the port shown.
    quint32 m_address = 0;
    quint32 m_port = 0;

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    QString m_title;
    SockAddress& m_target;
    IPAddressCtrl* m_addressControl;
    QLineEdit* m_portControl;
    bool m_initialised = false;
};
