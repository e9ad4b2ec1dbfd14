/*
 * Collects a robot's name and IP address, which the caller reads from the two public strings after
 * the dialog is accepted. OK goes through OnOK, which accepts only when neither text is empty;
 * Cancel goes straight to reject.
 */
#include "tarvix/DAddFanucRobot.h"

#include "platform/HandlerCall.h"
#include "qorcore/ui/DialogKit.h"
#include "qorcore/ui/IPAddressCtrl.h"
#include "qorcore/ui/QorWidgetTranslation.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

DAddFanucRobot::DAddFanucRobot(QWidget* parent) : QDialog(parent)
{
    using dialogkit::WithId;
    setObjectName(QStringLiteral("DAddFanucRobot"));
    setWindowTitle(QStringLiteral("Add New Robot"));
    m_nameEdit = WithId(new QLineEdit(this), IDC_EDIT_NAME);
    m_addressEdit = WithId(new IPAddressCtrl(this), IDC_IPADDRESS);

    // The grid and the button row are created without a parent; addLayout hands them to the
    // dialog's layout, which then owns them.
    auto* grid = new QGridLayout;
    grid->addWidget(new QLabel(QStringLiteral("Robot Name"), this), 0, 0);
    grid->addWidget(m_nameEdit, 0, 1);
    grid->addWidget(new QLabel(QStringLiteral("IP Address"), this), 1, 0);
    grid->addWidget(m_addressEdit, 1, 1);
    QPushButton* ok = dialogkit::Button(this, dialogkit::IDOK, QStringLiteral("OK"));
    // Enter therefore presses OK and meets the same check as a click.
    ok->setDefault(true);
    QPushButton* cancel = dialogkit::Button(this, dialogkit::IDCANCEL, QStringLiteral("Cancel"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    connect(ok, &QPushButton::clicked, this, GuardedSlot(this, &DAddFanucRobot::OnOK, "Add FANUC Robot: OK"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    QorWidgetTranslation::Translate(this, 1);
}

void DAddFanucRobot::OnOK()
{
    // Both strings are overwritten before the check, so they count only once the dialog is
    // accepted.
    m_nameStr = m_nameEdit->text();
    m_ipStr = m_addressEdit->text();
    if (m_nameStr.isEmpty() || m_ipStr.isEmpty())
        return;
    accept();
}
