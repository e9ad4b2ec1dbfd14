/*
 * Lets the operator pick one robot from the FANUC wrapper and hands back its path and name.
 * FillList turns the wrapper's robots into table rows and stores each robot's index in its name
 * cell; Select Robot follows that index back into the same vector, so the list must be refilled
 * whenever the robots change. The name string works both ways: set before the first show, it
 * decides which row is preselected, and afterwards it holds the result. Select Robot ends with
 * Accepted, Browse with Rejected and both strings empty.
 */
#include "tarvix/DResetFanucConnection.h"

#include "orlith/IOrlith.h"
#include "platform/HandlerCall.h"
#include "qorcore/ui/DialogKit.h"
#include "qorcore/ui/QorWidgetTranslation.h"
#include "tarvix/DAddFanucRobot.h"

#include <QCloseEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int kColumnWidth = 180;

} // namespace

// Only builds the widgets; the wrapper is first used when the list is filled, so it must be
// non-null by then and outlive the dialog.
DResetFanucConnection::DResetFanucConnection(IOrlith* fanucWrapper, QWidget* parent)
    : QDialog(parent), m_fanucWrapper(fanucWrapper)
{
    using dialogkit::WithId;
    setObjectName(QStringLiteral("DResetFanucConnection"));
    setWindowTitle(QStringLiteral("Reset Fanuc Connection"));
    dialogkit::RemoveSystemMenu(*this);

    m_list = WithId(new QTableWidget(0, 2, this), IDC_ROBOT_LIST);
    m_list->setHorizontalHeaderLabels({ QStringLiteral("Name"), QStringLiteral("IP Address") });
    for (int column = 0; column < 2; ++column) {
        m_list->setColumnWidth(column, kColumnWidth);
        m_list->horizontalHeaderItem(column)->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    }
    m_list->verticalHeader()->hide();
    m_list->setShowGrid(true);
    m_list->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_list->setSelectionMode(QAbstractItemView::SingleSelection);
    m_list->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // Room for both columns and a little more: 2 * 180 + 24 = 384 pixels.
    m_list->setMinimumWidth(2 * kColumnWidth + 24);

    QPushButton* select = dialogkit::Button(this, IDC_SELECT_ROBOT, QStringLiteral("Select Robot"));
    QPushButton* add = dialogkit::Button(this, IDC_ADD_ROBOT, QStringLiteral("Add Robot"));
    QPushButton* browse = dialogkit::Button(this, IDC_BROWSE, QStringLiteral("Browse"));
    m_removeButton = dialogkit::Button(this, IDC_REMOVE_ROBOT, QStringLiteral("Remove Robot"));
    m_removeButton->setEnabled(false);
    // A focused auto-default button would take Enter itself, before keyPressEvent of the dialog
    // could swallow it.
    for (QPushButton* button : { select, add, browse, m_removeButton })
        button->setAutoDefault(false);

    auto* buttons = new QVBoxLayout;
    buttons->addWidget(select);
    buttons->addWidget(add);
    buttons->addWidget(m_removeButton);
    buttons->addWidget(browse);
    buttons->addStretch();
    auto* layout = new QHBoxLayout(this);
    layout->addWidget(m_list);
    layout->addLayout(buttons);

    connect(select, &QPushButton::clicked, this,
            GuardedSlot(this, &DResetFanucConnection::OnBnClickedSelectRobot, "Reset FANUC Connection: Select"));
    connect(add, &QPushButton::clicked, this,
            GuardedSlot(this, &DResetFanucConnection::OnBnClickedAddRobot, "Reset FANUC Connection: Add"));
    connect(browse, &QPushButton::clicked, this,
            GuardedSlot(this, &DResetFanucConnection::OnBnClickedBrowse, "Reset FANUC Connection: Browse"));
    connect(m_removeButton, &QPushButton::clicked, this,
            GuardedSlot(this, &DResetFanucConnection::OnBnClickedRemoveRobot, "Reset FANUC Connection: Remove"));
}

// The first show fills the list before the window appears. Later shows keep the rows as they are.
void DResetFanucConnection::showEvent(QShowEvent* event)
{
    if (!m_initialised)
        OnInitDialog();
    QDialog::showEvent(event);
}

bool DResetFanucConnection::OnInitDialog()
{
    m_initialised = true;
    FillList();
    QorWidgetTranslation::Translate(this, 1);
    return true;
}

// Rebuilds every row, so ticks and a row the operator had clicked are lost; only the robot named
// by m_nameStr is selected again.
void DResetFanucConnection::FillList()
{
    m_list->clearSelection();
    m_list->setRowCount(0);
    m_selectionMark = -1;
    // Must come before the vector is read below, since the rows are built from what it holds after
    // this call.
    m_fanucWrapper->GetRealRobots();
    const std::vector<IQorFanucRobot>& robots = m_fanucWrapper->m_realRobots;
    m_list->setRowCount(int(robots.size()));
    for (int row = 0; row < int(robots.size()); ++row) {
        const IQorFanucRobot& robot = robots[std::size_t(row)];
        auto* name = new QTableWidgetItem(robot.NameStr);
        // The tick box is separate from the row selection: Select Robot looks at the selected row,
        // Remove Robot at the ticks.
        name->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsUserCheckable);
        name->setCheckState(Qt::Unchecked);
        name->setData(Qt::UserRole, row);
        auto* ip = new QTableWidgetItem(robot.IpStr);
        ip->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        m_list->setItem(row, 0, name);
        m_list->setItem(row, 1, ip);
        // The mark is still -1 until the first match, so of several robots with the same name the
        // first wins. With m_nameStr "B" and robots A, B, B, row 1 is selected and row 2 is passed
        // over. Without a match nothing is selected and the mark stays -1.
        if (robot.NameStr == m_nameStr && m_selectionMark < 0) {
            m_list->selectRow(row);
            m_list->setCurrentCell(row, 0);
            m_selectionMark = row;
        }
    }
}

void DResetFanucConnection::OnBnClickedAddRobot()
{
    DAddFanucRobot add(this);
    if (add.exec() != QDialog::Accepted)
        return;
    // m_nameStr is left alone, so the refilled list selects the earlier robot again, not the one
    // just added.
    m_fanucWrapper->AddRealRobot(add.m_nameStr, add.m_ipStr);
    FillList();
}

void DResetFanucConnection::OnBnClickedSelectRobot()
{
    const QList<QTableWidgetItem*> selected = m_list->selectedItems();
    if (selected.isEmpty())
        return;
    // A selected row yields both its cells, but only the name cell carries the index. If the first
    // item is the address in row 2, this steps to column 0 of row 2, reads 2 and so picks
    // robots[2].
    const QTableWidgetItem* name = m_list->item(selected.first()->row(), 0);
    const int index = name ? name->data(Qt::UserRole).toInt() : -1;
    const std::vector<IQorFanucRobot>& robots = m_fanucWrapper->m_realRobots;
    // The list may be older than the component's robots only if someone changed them behind the dialog.
    if (index < 0 || index >= int(robots.size()))
        return;
    m_pathStr = robots[std::size_t(index)].PathStr;
    m_nameStr = robots[std::size_t(index)].NameStr;
    done(QDialog::Accepted);
}

void DResetFanucConnection::OnBnClickedBrowse()
{
    // Cleared so that a name passed in for preselection is not left behind as if it had been
    // chosen.
    m_pathStr.clear();
    m_nameStr.clear();
    done(QDialog::Rejected);
}

void DResetFanucConnection::OnBnClickedRemoveRobot()
{
    QStringList ticked;
    for (int row = 0; row < m_list->rowCount(); ++row) {
        const QTableWidgetItem* name = m_list->item(row, 0);
        if (name && name->checkState() == Qt::Checked)
            ticked << name->text();
    }
    for (QString& name : ticked)
        m_fanucWrapper->RemoveRealRobot(name);
    FillList();
    dialogkit::Message(QStringLiteral("This function is currently inoperable"));
}

// QDialog would press a default button on Enter and reject on Escape; both keys are swallowed
// here, and other keys keep their usual handling.
void DResetFanucConnection::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape: event->accept(); return;
    default: QDialog::keyPressEvent(event);
    }
}

void DResetFanucConnection::closeEvent(QCloseEvent* event)
{
    // No close box: only Select Robot and Browse end the dialog.
    event->ignore();
}
