#pragma once
// Switches the network adapter that holds the machine's primary IPv4 address between an address from DHCP and a
// fixed address and mask. The change is confirmed by the user first, and a command that fails is reported and
// leaves the dialog open.
#include "qorcore/link/transport/IPv4Adapter.h"

#include <QDialog>

#include <functional>
#include <memory>

class IPAddressCtrl;
class QRadioButton;

class QorConfigIP
{
public:
    enum Mode { Dhcp = 0, Static = 1 };
    using PrimaryReader = std::function<bool(PrimaryIPv4&)>;

    // Reads this machine's addresses and runs the system's commands.
    QorConfigIP();
    // Reads and runs through the given ones (the runner must outlive this object).
    QorConfigIP(PrimaryReader reader, CommandRunner& runner);
    virtual ~QorConfigIP();
    QorConfigIP(const QorConfigIP&) = delete;
    QorConfigIP& operator=(const QorConfigIP&) = delete;

    // Shows the dialog modally; true when it was closed with OK (after the change was made).
    bool Properties(QWidget* parent = nullptr);
    // The primary address and mask in network byte order, and whether the address is fixed. Address and mask are
    // 0 and the flag true when there is none (then false is returned).
    bool GetPrimaryIPv4(quint32& address, quint32& mask, bool& isStatic) const;
    bool GetPrimaryIPv4(PrimaryIPv4& primary) const;
    // Gives the adapter a fixed address and mask (host byte order), or an address from DHCP; false with the
    // reason when a command fails or the mask is not contiguous.
    bool Apply(Mode mode, const QString& adapter, quint32 address, quint32 mask, QString& failure);

private:
    PrimaryReader m_reader;
    std::unique_ptr<CommandRunner> m_ownRunner;
    CommandRunner& m_runner;
};

class DQorConfigIP : public QDialog
{
    Q_OBJECT
public:
    enum { IDD = 21040, IDC_DHCP = 8151, IDC_STATIC = 8152, IDC_IPADDRESS = 8153, IDC_SUBNET_MASK = 8154 };

    explicit DQorConfigIP(QorConfigIP& owner, QWidget* parent = nullptr);

    int GetMode() const { return m_mode; }

public slots:
    void accept() override;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void Initialise();
    void SetMode(int mode);

    QorConfigIP& m_owner;
    PrimaryIPv4 m_primary;
    bool m_found = false;
    int m_mode = QorConfigIP::Dhcp;
    bool m_initialised = false;
    QRadioButton* m_dhcp;
    QRadioButton* m_static;
    IPAddressCtrl* m_address;
    IPAddressCtrl* m_mask;
};
