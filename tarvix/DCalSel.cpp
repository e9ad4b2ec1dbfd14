#include "tarvix/DCalSel.h"

#include "platform/HandlerCall.h"
#include "platform/Prompts.h"
#include "qorcore/foundation/CriticalSectionWrapper.h"
#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/ui/QorDataExchange.h"
#include "qorcore/ui/QorWidgetTranslation.h"
#include "tarvix/ZKCalDataMap.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QStyle>
#include <algorithm>
#include <vector>

namespace {

QString StampText(const ZKTimeStamp& t)
{
    return QString::asprintf("%04d-%02d-%02d %02d:%02d:%02d", t.year, t.month, t.day, t.hour, t.minute, t.second);
}

// The window menu's close command.
constexpr unsigned kScClose = 0xF060;

const char* StatusText(const ZKCalibration& cal)
{
    return cal.m_valid ? "Valid" : "Not Valid";
}

} // namespace

DCalSel::DCalSel(ZKCalDataMap& calDataMap, CriticalSectionWrapper& calLock, QWidget* parent)
    : QDialog(parent), m_calDataMap(calDataMap), m_calLock(calLock)
{
    setWindowTitle(QStringLiteral("Select Active Robot Calibration"));
    auto* layout = new QGridLayout(this);
    auto* label = new QLabel(QStringLiteral("Currently active calibration"), this);
    m_calibrations = new QComboBox(this);
    // The field is as wide as the longest entry, so every entry reads whole in it and in the drop-down.
    m_calibrations->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_ok = new QPushButton(QStringLiteral("OK"), this);
    m_cancel = new QPushButton(QStringLiteral("Cancel"), this);
    m_delete = new QPushButton(QStringLiteral("Delete"), this);
    // No button is pressed by Enter: the dialog ends only through a click or the close command.
    for (QPushButton* button : { m_ok, m_cancel, m_delete }) {
        button->setAutoDefault(false);
        button->setDefault(false);
    }
    QorDataExchange::SetControlId(*m_calibrations, IDC_CALIBRATIONS);
    QorDataExchange::SetControlId(*m_ok, 1);
    QorDataExchange::SetControlId(*m_cancel, 2);
    QorDataExchange::SetControlId(*m_delete, IDC_DELETE);

    layout->addWidget(label, 0, 0);
    layout->addWidget(m_calibrations, 1, 0);
    layout->addWidget(m_ok, 0, 1);
    layout->addWidget(m_cancel, 1, 1);
    layout->addWidget(m_delete, 2, 1);
    layout->setRowStretch(3, 1);
    layout->setColumnStretch(0, 1);
    // 232 x 67 dialog units of an 8 point font; a longer entry widens the dialog.
    resize(348, 109);

    connect(m_ok, &QPushButton::clicked, this,
            [this] { CallHandler(lcQorEventLoop, "Select Calibration: OK", [this] { OnBnClickedOk(); }); });
    connect(m_cancel, &QPushButton::clicked, this,
            [this] { CallHandler(lcQorEventLoop, "Select Calibration: Cancel", [this] { OnBnClickedCancel(); }); });
    connect(m_delete, &QPushButton::clicked, this,
            [this] { CallHandler(lcQorEventLoop, "Select Calibration: Delete", [this] { OnBnClickedDelete(); }); });
}

QString DCalSel::EntryText(const ZKCalibration& cal)
{
    return QStringLiteral("Calibration[%1], %2, <%3>")
        .arg(int(cal.m_calibrationId))
        .arg(StampText(cal.m_timestamp), QLatin1String(StatusText(cal)));
}

QString DCalSel::DeleteQuestion(const ZKCalibration& cal)
{
    return QStringLiteral("Do you really want to permanently delete Calibration[%1]?\rDate/Time performed: %2\r"
                          "Status: %3")
        .arg(int(cal.m_calibrationId))
        .arg(StampText(cal.m_timestamp), QLatin1String(StatusText(cal)));
}

bool DCalSel::OnInitDialog()
{
    m_initialised = true;
    setWindowIcon(QApplication::style()->standardIcon(QStyle::SP_FileDialogDetailedView));
    RefreshDisplay();
    QorWidgetTranslation::Translate(this, 1);
    return true;
}

int DCalSel::DoModal()
{
    if (!m_initialised)
        OnInitDialog();
    return exec();
}

void DCalSel::RefreshDisplay()
{
    struct Entry
    {
        QString text;
        int id;
    };
    std::vector<Entry> entries;
    int activeId = 0;
    {
        // Making the default's copy active and reading the map are changes and reads a solve may race with.
        const CriticalSectionLock lock(m_calLock);
        activeId = m_calDataMap.ActiveCal().m_calibrationId;
        for (const auto& [id, cal] : m_calDataMap.GetCalibrations())
            entries.push_back({ EntryText(*cal), int(cal->m_calibrationId) });
    }
    // Sorted by the entries' text, as an operator reads them: "Calibration[10]" comes before "Calibration[2]".
    std::stable_sort(entries.begin(), entries.end(), [](const Entry& a, const Entry& b) {
        return a.text.compare(b.text, Qt::CaseInsensitive) < 0;
    });
    m_calibrations->clear();
    for (const Entry& entry : entries)
        m_calibrations->addItem(entry.text, entry.id);
    // The drop-down shows every entry at once, without scrolling.
    m_calibrations->setMaxVisibleItems(std::max(1, m_calibrations->count()));
    // No entry is selected when the active calibration is not listed.
    m_calibrations->setCurrentIndex(m_calibrations->findData(activeId));
}

bool DCalSel::SelectedId(int& calId) const
{
    const int index = m_calibrations->currentIndex();
    if (index < 0)
        return false;
    calId = m_calibrations->itemData(index).toInt();
    return true;
}

void DCalSel::OnBnClickedOk()
{
    int calId = 0;
    // Without a selection the active calibration stays.
    if (SelectedId(calId)) {
        const CriticalSectionLock lock(m_calLock);
        m_calDataMap.SetActiveCal(calId);
    }
    done(QDialog::Accepted);
}

void DCalSel::OnBnClickedCancel()
{
    done(QDialog::Rejected);
}

void DCalSel::OnBnClickedDelete()
{
    int calId = 0;
    if (!SelectedId(calId))
        return;
    QString question;
    {
        const CriticalSectionLock lock(m_calLock);
        ZKCalibration* cal = nullptr;
        if (!m_calDataMap.GetCalData(calId, cal))
            return;
        question = DeleteQuestion(*cal);
    }
    // The lock is not held while the operator reads the question, so a solve is not held up by it.
    if (QorPrompts::Instance().MessageBox(question, windowTitle(), Prompt::MB_YESNO) != Prompt::IDYES)
        return;
    {
        const CriticalSectionLock lock(m_calLock);
        m_calDataMap.DeleteCal(calId);
    }
    RefreshDisplay();
}

void DCalSel::OnSysCommand(unsigned id)
{
    if ((id & 0xFFF0) == kScClose)
        done(QDialog::Accepted);
}

void DCalSel::keyPressEvent(QKeyEvent* event)
{
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Escape: event->accept(); return;
    default: QDialog::keyPressEvent(event);
    }
}

void DCalSel::closeEvent(QCloseEvent* event)
{
    OnSysCommand(kScClose);
    event->accept();
}
