#pragma once
// Asks for the name and the IP address of a robot the FANUC link component does not know yet. OK closes only with
// both filled in.
#include <QDialog>
#include <QString>

class IPAddressCtrl;
class QLineEdit;

class DAddFanucRobot : public QDialog
{
    Q_OBJECT
public:
    static constexpr unsigned IDD = 158;
    static constexpr int IDC_EDIT_NAME = 1026;
    static constexpr int IDC_IPADDRESS = 1154;

    explicit DAddFanucRobot(QWidget* parent = nullptr);

    // Read after OK.
    QString m_nameStr;
    QString m_ipStr;

    void OnOK();

    QLineEdit* NameEdit() const { return m_nameEdit; }
    IPAddressCtrl* AddressEdit() const { return m_addressEdit; }

private:
    QLineEdit* m_nameEdit;
    IPAddressCtrl* m_addressEdit;
};
