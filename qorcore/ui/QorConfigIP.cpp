/*
 * Reads the machine's primary IPv4 address, shows it in a modal dialog and applies the user's
 * choice of DHCP or a fixed address by running commands. Properties builds the dialog, whose first
 * show fills the fields through GetPrimaryIPv4. The radio buttons then go through SetMode, and
 * accept checks the input, asks for confirmation and hands the values to Apply. Address and mask
 * are in network byte order as read, but in host byte order in the controls and in Apply.
 */
#include "qorcore/ui/QorConfigIP.h"

#include "platform/HandlerCall.h"
#include "platform/Prompts.h"
#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/ui/DialogKit.h"
#include "qorcore/ui/IPAddressCtrl.h"
#include "qorcore/ui/QorWidgetTranslation.h"

#include <QGridLayout>
#include <QLabel>
#include <QRadioButton>
#include <QVBoxLayout>

#include <arpa/inet.h>

// ---- QorConfigIP ----

QorConfigIP::QorConfigIP()
    : m_reader(ReadPrimaryIPv4), m_ownRunner(std::make_unique<ProcessCommandRunner>()), m_runner(*m_ownRunner)
{}

// m_ownRunner stays null here and m_runner refers to the caller's object. The default constructor
// can bind m_runner to its own runner because m_ownRunner is declared, and so initialised, first.
QorConfigIP::QorConfigIP(PrimaryReader reader, CommandRunner& runner) : m_reader(std::move(reader)), m_runner(runner) {}

QorConfigIP::~QorConfigIP() = default;

bool QorConfigIP::Properties(QWidget* parent)
{
    DQorConfigIP dialog(*this, parent);
    dialogkit::UseLanguageFont(dialog, DQorConfigIP::IDD);
    return dialog.exec() == QDialog::Accepted;
}

// Clears the result before the reader runs and again when it fails, so values half written by a
// failing reader do not reach the caller. An empty reader counts as a failure.
bool QorConfigIP::GetPrimaryIPv4(PrimaryIPv4& primary) const
{
    primary = PrimaryIPv4();
    if (m_reader && m_reader(primary))
        return true;
    primary = PrimaryIPv4();
    return false;
}

bool QorConfigIP::GetPrimaryIPv4(quint32& address, quint32& mask, bool& isStatic) const
{
    PrimaryIPv4 primary;
    const bool found = GetPrimaryIPv4(primary);
    address = primary.address;
    mask = primary.mask;
    isStatic = primary.isStatic;
    return found;
}

bool QorConfigIP::Apply(Mode mode, const QString& adapter, quint32 address, quint32 mask, QString& failure)
{
    if (mode == Static && MaskPrefixLength(mask) < 0) {
        failure = QorLang[QStringLiteral("The subnet mask is not valid.")];
        return false;
    }
    const std::vector<QStringList> commands =
        mode == Static ? StaticIPv4Commands(adapter, address, mask) : DhcpIPv4Commands(adapter);
    return RunIPv4Commands(m_runner, commands, failure);
}

// ---- DQorConfigIP ----

DQorConfigIP::DQorConfigIP(QorConfigIP& owner, QWidget* parent) : QDialog(parent), m_owner(owner)
{
    using dialogkit::WithId;
    setObjectName(QStringLiteral("DQorConfigIP"));
    setWindowTitle(QStringLiteral("Configure IP Address"));

    m_dhcp = WithId(new QRadioButton(QStringLiteral("DHCP"), this), IDC_DHCP);
    m_static = WithId(new QRadioButton(QStringLiteral("Static"), this), IDC_STATIC);
    // The buttons show the mode only once an address was found; until then neither is checked.
    m_address = WithId(new IPAddressCtrl(this), IDC_IPADDRESS);
    m_mask = WithId(new IPAddressCtrl(this), IDC_SUBNET_MASK);

    auto* grid = new QGridLayout;
    grid->addWidget(m_dhcp, 0, 0, 1, 2);
    grid->addWidget(m_static, 1, 0, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("IP Address:"), this), 2, 0);
    grid->addWidget(m_address, 2, 1);
    grid->addWidget(new QLabel(QStringLiteral("Subnet Mask:"), this), 3, 0);
    grid->addWidget(m_mask, 3, 1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(dialogkit::OkCancelRow(*this).row);

    // clicked is emitted for the user's clicks but not for setChecked, so the setChecked calls in
    // SetMode do not call back into these handlers.
    connect(m_dhcp, &QRadioButton::clicked, this,
            [this] { CallHandler(lcQorEventLoop, "QorConfigIP: DHCP", [this] { SetMode(QorConfigIP::Dhcp); }); });
    connect(m_static, &QRadioButton::clicked, this,
            [this] { CallHandler(lcQorEventLoop, "QorConfigIP: static", [this] { SetMode(QorConfigIP::Static); }); });
}

void DQorConfigIP::showEvent(QShowEvent* event)
{
    // A dialog can be shown more than once; the flag keeps a later show from replacing the user's
    // entries with the address read from the machine.
    if (!m_initialised) {
        m_initialised = true;
        QorWidgetTranslation::Translate(this, 1);
        Initialise();
    }
    QDialog::showEvent(event);
}

void DQorConfigIP::Initialise()
{
    m_found = m_owner.GetPrimaryIPv4(m_primary);
    m_address->SetAddress(ntohl(m_primary.address));
    m_mask->SetAddress(ntohl(m_primary.mask));
    m_mode = m_primary.isStatic ? QorConfigIP::Static : QorConfigIP::Dhcp;
    m_address->setEnabled(m_mode == QorConfigIP::Static);
    m_mask->setEnabled(m_mode == QorConfigIP::Static);
    if (m_found)
        SetMode(m_mode);
}

// Keeps m_mode, both buttons and the enabled state of the fields in step. The fields are disabled
// rather than cleared, so switching back to Static brings their contents back.
void DQorConfigIP::SetMode(int mode)
{
    m_mode = mode;
    m_dhcp->setChecked(mode == QorConfigIP::Dhcp);
    m_static->setChecked(mode == QorConfigIP::Static);
    m_address->setEnabled(mode == QorConfigIP::Static);
    m_mask->setEnabled(mode == QorConfigIP::Static);
}

void DQorConfigIP::accept()
{
    // The change goes to the adapter that holds the primary address; without one there is nothing to change.
    if (!m_found || m_primary.adapter.isEmpty()) {
        dialogkit::Message(QStringLiteral("No network adapter with an IPv4 address was found."),
                           Prompt::MB_OK | Prompt::MB_ICONERROR);
        return;
    }
    const auto mode = QorConfigIP::Mode(m_mode);
    const quint32 address = m_address->GetAddress();
    const quint32 mask = m_mask->GetAddress();
    // Tested before the question is asked, so the user returns straight to the mask field. DHCP
    // skips the test because the mask is not used there.
    if (mode == QorConfigIP::Static && MaskPrefixLength(mask) < 0) {
        dialogkit::Message(QStringLiteral("The subnet mask is not valid."), Prompt::MB_OK | Prompt::MB_ICONERROR);
        m_mask->setFocus();
        return;
    }
    const QString change =
        mode == QorConfigIP::Static
            ? QorFormat(QorLang[QStringLiteral("Give the network adapter %s the fixed address %s with the mask %s?")],
                        m_primary.adapter, DottedAddress(address), DottedAddress(mask))
            : QorFormat(QorLang[QStringLiteral("Let the network adapter %s take its address from DHCP?")],
                        m_primary.adapter);
    // A refusal leaves the dialog open with its entries and runs no command.
    if (!QorPrompts::Instance().AskYesNo(change))
        return;
    QString failure;
    if (!m_owner.Apply(mode, m_primary.adapter, address, mask, failure)) {
        dialogkit::MessageText(QorLang[QStringLiteral("The network adapter could not be changed:")] + QLatin1Char('\n')
                                   + failure,
                               Prompt::MB_OK | Prompt::MB_ICONERROR);
        return;
    }
    QDialog::accept();
}
