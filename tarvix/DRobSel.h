#pragma once
// Asks, before a prompted robot connect, for the robot type and the local network address the driver listens on.
// The address chosen is kept in the profile ("IP Address" of "Network Connections"), where the drivers read it and
// where the dialog takes its proposal the next time. The dialog closes only through OK or the window's close
// button (a cancel); Enter and Escape do nothing, so a stray key neither starts nor drops a connect.
#include <QDialog>
#include <QString>
#include <QStringList>
#include <functional>

class QCheckBox;
class QComboBox;
class RobInterfaceServices;

class DRobSel : public QDialog
{
    Q_OBJECT
public:
    static constexpr unsigned IDD = 135;
    static constexpr int IDC_COMBO_ROBSEL = 1004;
    static constexpr int IDC_COMBO_ADDRESSES = 1140;
    static constexpr int IDC_CHECK_RESET = 1149;

    // The local IPv4 addresses in the system's order; tests give their own.
    using AddressSource = std::function<QStringList()>;

    // The log and the robot status line are the application's; addresses defaults to GetAddresses.
    explicit DRobSel(RobInterfaceServices& services, QWidget* parent = nullptr, AddressSource addresses = {});

    // Set by the caller before the dialog runs, read after it.
    int m_robotType = 0;
    // Whether the connection is to be reset (only offered for FANUC); read by the caller.
    bool m_resetConnection = false;
    int m_addressIndex = -1;
    QString m_addressText;

    // The robot selection hook of the robot interface: shows the dialog for the current type; on OK sets the
    // chosen type and reset flag and returns true.
    static bool Ask(RobInterfaceServices& services, int& robotType, bool& resetConnection, QWidget* parent = nullptr);

    // Every IPv4 address of every network interface, except the unassigned 0.0.0.0.
    static QStringList GetAddresses();
    // Leaves out what contains "0.0.0.0" (an adapter without an address).
    static QStringList UsableAddresses(const QStringList& addresses);

    bool OnInitDialog();
    void OnCbnSelchangeComboRobSel();
    void OnBnClickedOk();

    QComboBox* RobotTypeList() const { return m_robotTypeList; }
    QComboBox* AddressList() const { return m_addressList; }
    QCheckBox* ResetCheck() const { return m_resetCheck; }

protected:
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    RobInterfaceServices& m_services;
    AddressSource m_addresses;
    QComboBox* m_robotTypeList;
    QComboBox* m_addressList;
    QCheckBox* m_resetCheck;
    bool m_initialised = false;
};
