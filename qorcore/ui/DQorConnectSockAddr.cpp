/*
 * Edits an IPv4 socket address that belongs to the caller. The constructor reads address and port
 * from the referenced target, the first show copies them into the controls, and accept checks the
 * port before it writes both back in one call. Cancelling leaves the target as it was. The target
 * is held by reference, so it has to outlive the dialog.
 */
#include "qorcore/ui/DQorConnectSockAddr.h"

#include "platform/Prompts.h"
#include "qorcore/link/transport/IPv4Adapter.h"
#include "qorcore/link/transport/SockAddress.h"
#include "qorcore/ui/DialogKit.h"
#include "qorcore/ui/IPAddressCtrl.h"
#include "qorcore/ui/QorWidgetTranslation.h"

#include <QGridLayout>
#include <QIntValidator>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
constexpr quint32 kHighestPort = 65535;
}

DQorConnectSockAddr::DQorConnectSockAddr(const QString& title, SockAddress& target, QWidget* parent)
    : QDialog(parent), m_title(title), m_target(target)
{
    using dialogkit::WithId;
    setObjectName(QStringLiteral("DQorConnectSockAddr"));
    m_addressControl = WithId(new IPAddressCtrl(this), IDC_IPADDRESS);
    m_portControl = WithId(new QLineEdit(this), IDC_PORT);
    // An empty field can still get past the validator as unfinished input, so accept tests the
    // port again.
    m_portControl->setValidator(new QIntValidator(0, int(kHighestPort), m_portControl));

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("IP Address:"), this), 0, 0);
    grid->addWidget(m_addressControl, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Port:"), this), 1, 0);
    grid->addWidget(m_portControl, 1, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    const dialogkit::OkCancel buttons = dialogkit::OkCancelRow(*this);
    buttons.ok->setText(QStringLiteral("Connect"));
    layout->addLayout(buttons.row);

    // A host name (or anything but four numbers) shows as 0.0.0.0.
    if (!IPAddressCtrl::ParseDotted(target.GetComputer(), m_address))
        m_address = 0;
    m_port = target.GetPort();
}

void DQorConnectSockAddr::showEvent(QShowEvent* event)
{
    // Filled on the first show only, so a dialog hidden and shown again keeps what was typed.
    if (!m_initialised) {
        m_initialised = true;
        QorWidgetTranslation::Translate(this, 1);
        setWindowTitle(m_title);
        m_addressControl->SetAddress(m_address);
        m_portControl->setText(QString::number(m_port));
    }
    QDialog::showEvent(event);
}

void DQorConnectSockAddr::accept()
{
    bool ok = false;
    const uint port = m_portControl->text().trimmed().toUInt(&ok);
    // Empty text or "-1" fails in toUInt; 65536 parses and is caught by the range. Nothing has
    // been stored by then, so the user can correct the port.
    if (!ok || port > kHighestPort) {
        dialogkit::Message(QStringLiteral("Please enter a port between 0 and 65535."),
                           Prompt::MB_OK | Prompt::MB_ICONERROR);
        m_portControl->setFocus();
        return;
    }
    m_address = m_addressControl->GetAddress();
    m_port = port;
    m_target.Set(DottedAddress(m_address), m_port);
    QDialog::accept();
}
