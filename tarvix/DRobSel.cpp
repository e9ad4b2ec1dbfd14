/*
 * Runs the modal question for robot type and local address, from adapter scan to profile entry.
 * Ask builds the dialog on the stack, presets the type and runs it; the first show then calls
 * OnInitDialog, which fills both lists and works out the proposed address. OK copies the controls
 * into the public members, stores the address and closes, and only then does Ask hand the results
 * to its caller. The index in the type list doubles as the robot type throughout, so the list
 * order and the RobInterface values must agree.
 */
#include "tarvix/DRobSel.h"

#include "platform/HandlerCall.h"
#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/foundation/QorLog.h"
#include "qorcore/foundation/QorProfile.h"
#include "qorcore/ui/DialogKit.h"
#include "qorcore/ui/QorWidgetTranslation.h"
#include "tarvix/RobInterface.h"
#include "tarvix/RobInterfaceServices.h"

#include <QApplication>
#include <QCheckBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QHostAddress>
#include <QKeyEvent>
#include <QLabel>
#include <QNetworkInterface>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

namespace {

const QString kSection = QStringLiteral("Network Connections");
const QString kAddressKey = QStringLiteral("IP Address");
const QString kPreferredNetwork = QStringLiteral("192.168.0");

QString ConnectingText(int robotType)
{
    // Simulation has no case of its own: it shares the default with any value outside the three
    // brands, such as -1 for an empty selection.
    switch (robotType) {
    case RobInterface::Abb: return QStringLiteral("Attempting to connect to ABB robot");
    case RobInterface::Kuka: return QStringLiteral("Attempting to connect to KUKA robot");
    case RobInterface::Fanuc: return QStringLiteral("Attempting to connect to FANUC robot");
    default: return QStringLiteral("Attempting to connect to Simulated robot");
    }
}

} // namespace

// An empty AddressSource falls back to GetAddresses, so m_addresses can be called without a check.
// The lists stay empty here; OnInitDialog fills them once the caller has set m_robotType.
DRobSel::DRobSel(RobInterfaceServices& services, QWidget* parent, AddressSource addresses)
    : QDialog(parent), m_services(services), m_addresses(addresses ? std::move(addresses) : AddressSource(GetAddresses))
{
    using dialogkit::WithId;
    setObjectName(QStringLiteral("DRobSel"));
    setWindowTitle(QStringLiteral("Select Robot"));
    m_robotTypeList = WithId(new QComboBox(this), IDC_COMBO_ROBSEL);
    m_addressList = WithId(new QComboBox(this), IDC_COMBO_ADDRESSES);
    // The user may type an address no adapter has yet (one about to be configured).
    m_addressList->setEditable(true);
    m_addressList->setInsertPolicy(QComboBox::NoInsert);
    m_resetCheck = WithId(new QCheckBox(QStringLiteral("Reset Robot Connection"), this), IDC_CHECK_RESET);

    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Robot Type"), this), 0, 0);
    grid->addWidget(m_robotTypeList, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("Local Addresses"), this), 1, 0);
    grid->addWidget(m_addressList, 1, 1);
    grid->addWidget(m_resetCheck, 2, 1);
    QPushButton* ok = dialogkit::Button(this, dialogkit::IDOK, QStringLiteral("OK"));
    ok->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, GuardedSlot(this, &DRobSel::OnBnClickedOk, "Robot Selection: OK"));
    // The activated signal comes only from a choice by the user, not from setCurrentIndex, which
    // is why OnInitDialog calls the handler itself.
    connect(m_robotTypeList, qOverload<int>(&QComboBox::activated), this,
            GuardedSlot(this, &DRobSel::OnCbnSelchangeComboRobSel, "Robot Selection: robot type"));
}

// On a cancel both references keep the caller's values. The incoming resetConnection is not shown
// in the dialog; it is only overwritten on OK.
bool DRobSel::Ask(RobInterfaceServices& services, int& robotType, bool& resetConnection, QWidget* parent)
{
    DRobSel dialog(services, parent ? parent : QApplication::activeWindow());
    dialog.m_robotType = robotType;
    dialogkit::UseLanguageFont(dialog, IDD);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    robotType = dialog.m_robotType;
    resetConnection = dialog.m_resetConnection;
    return true;
}

QStringList DRobSel::GetAddresses()
{
    QStringList addresses;
    for (const QNetworkInterface& adapter : QNetworkInterface::allInterfaces())
        for (const QNetworkAddressEntry& entry : adapter.addressEntries())
            if (entry.ip().protocol() == QAbstractSocket::IPv4Protocol)
                addresses << entry.ip().toString();
    return UsableAddresses(addresses);
}

QStringList DRobSel::UsableAddresses(const QStringList& addresses)
{
    QStringList usable;
    for (const QString& address : addresses)
        if (!address.contains(QLatin1String("0.0.0.0")))
            usable << address;
    return usable;
}

void DRobSel::showEvent(QShowEvent* event)
{
    // Filling waits for the first show so that members set after construction count; a later show
    // keeps what the user entered.
    if (!m_initialised)
        OnInitDialog();
    QDialog::showEvent(event);
}

bool DRobSel::OnInitDialog()
{
    m_initialised = true;
    setWindowIcon(QApplication::style()->standardIcon(QStyle::SP_ComputerIcon));

    const QStringList addresses = UsableAddresses(m_addresses());
    m_addressList->clear();
    m_addressList->addItems(addresses);
    m_addressIndex = -1;
    for (int i = 0; i < addresses.size(); ++i)
        if (addresses[i].contains(kPreferredNetwork))
            m_addressIndex = i;

    // Without a matching adapter the bare prefix "192.168.0" becomes the proposal, for the user to
    // complete.
    const QString fallback = m_addressIndex >= 0 ? addresses[m_addressIndex] : kPreferredNetwork;
    const std::unique_ptr<QSettings> profile = QorProfile::Open(kSection, QStringLiteral("Tarvix"));
    m_addressText = profile->value(kAddressKey, fallback).toString();
    // A stored address that an adapter still has selects that entry. One that no adapter has stays
    // as text, while the index remains on the preferred network or at -1.
    for (int i = 0; i < addresses.size(); ++i) {
        if (addresses[i].contains(m_addressText)) {
            m_addressText = addresses[i];
            m_addressIndex = i;
            break;
        }
    }

    m_robotTypeList->clear();
    // The position is the robot type: OnBnClickedOk stores the index and the reset box compares it
    // with RobInterface::Fanuc. Only the shown text is translated, so the language has no effect
    // on the type.
    for (const char* type : { "Simulation", "ABB IRC5", "Kuka", "Fanuc" })
        m_robotTypeList->addItem(QorLang[QString::fromLatin1(type)]);
    // Every entry shows without scrolling.
    m_robotTypeList->setMaxVisibleItems(qMax(1, m_robotTypeList->count()));
    m_addressList->setMaxVisibleItems(qMax(1, m_addressList->count()));

    m_robotTypeList->setCurrentIndex(m_robotType);
    OnCbnSelchangeComboRobSel();
    m_addressList->setCurrentIndex(m_addressIndex);
    // Must follow setCurrentIndex, which puts the text of the selected entry into the edit field
    // and would replace a stored address that is not in the list.
    m_addressList->setEditText(m_addressText);
    QorWidgetTranslation::Translate(this, 1);
    return true;
}

void DRobSel::OnCbnSelchangeComboRobSel()
{
    // Cleared before the visibility changes, so a tick made for FANUC cannot survive, hidden, a
    // switch to another type.
    m_resetCheck->setChecked(false);
    m_resetConnection = false;
    m_resetCheck->setVisible(m_robotTypeList->currentIndex() == RobInterface::Fanuc);
}

void DRobSel::OnBnClickedOk()
{
    m_robotType = m_robotTypeList->currentIndex();
    // Typed text need not belong to the entry at this index; the text is what gets logged and
    // stored.
    m_addressIndex = m_addressList->currentIndex();
    m_addressText = m_addressList->currentText();
    m_services.Log().Info(QStringLiteral("Robot connection local address: %s"), m_addressText);
    {
        // The block ends the QSettings object, whose destructor writes pending changes, so the
        // address is in the profile before the dialog closes and the connect goes on.
        const std::unique_ptr<QSettings> profile = QorProfile::Open(kSection, QStringLiteral("Tarvix"));
        profile->setValue(kAddressKey, m_addressText);
    }
    // The box is hidden (and unchecked) for every type but FANUC.
    m_resetConnection = m_resetCheck->isChecked();
    m_services.SetRobotStatusText(QorLang[ConnectingText(m_robotType)]);
    done(QDialog::Accepted);
}

void DRobSel::keyPressEvent(QKeyEvent* event)
{
    // QDialog's own handler would click the default OK button on Enter and reject on Escape, so
    // these keys are accepted here and go no further.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape: event->accept(); return;
    default: QDialog::keyPressEvent(event);
    }
}

void DRobSel::closeEvent(QCloseEvent* event)
{
    // The window's close button cancels.
    event->accept();
    done(QDialog::Rejected);
}
