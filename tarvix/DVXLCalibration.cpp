/*
 * Lets the user inspect, solve and correct a robot calibration, working directly on the caller's
 * object rather than on a copy. The constructor keeps a full copy aside; Cancel assigns it back,
 * while Apply keeps the changes and enters the tool in the calibration's tool map. Changes to the
 * model follow one pattern: take the calibration lock, alter the model, then let Refresh evaluate
 * the poses again and rewrite list and texts. The two list classes pass their events back to the
 * dialog and use item numbers as pose and segment indexes. OnInitDialog must run before the window
 * is used, which DoModal sees to.
 */
#include "tarvix/DVXLCalibration.h"

#include "brontal/Segment6DOF.h"
#include "platform/Exceptions.h"
#include "platform/HandlerCall.h"
#include "platform/Prompts.h"
#include "qorcore/foundation/CriticalSectionWrapper.h"
#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/foundation/StringHelper.h"
#include "qorcore/foundation/TextFileContainer.h"
#include "qorcore/ui/PersistentWnd.h"
#include "qorcore/ui/QorDataExchange.h"
#include "qorcore/ui/QorWidgetTranslation.h"
#include "tarvix/DVXLRobotCalSettings.h"
#include "tarvix/ZKCalibration.h"

#include <QApplication>
#include <QButtonGroup>
#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// OnInitDialog restores the window placement and the destructor saves it; both must pass the same
// key and flags to deal with the same entry.
constexpr const char* kPlacementKey = "DVXLCalibration";
constexpr unsigned kPlacementFlags = 11;

QString Fixed(double value)
{
    return QString::asprintf("%.*f", DVXLCalibration::kDecimals, value);
}

QPushButton* AddButton(QWidget* parent, int id, const char* text)
{
    auto* button = new QPushButton(QString::fromLatin1(text), parent);
    // Inside a dialog a push button is auto-default and would take Enter when focused. Switching
    // that off leaves Enter to the one button that is made the default explicitly.
    button->setAutoDefault(false);
    QorDataExchange::SetControlId(*button, id);
    return button;
}

// Wide enough that every column shows whole: a residual column that needs sideways scrolling is easily missed.
// Room is kept for the vertical scroll bar a long list brings.
void FitColumns(FancyList& list)
{
    // Call this after the columns are inserted, as it adds up their current widths: the pose list
    // gets 180 + 75 + 75 = 330 plus frame and scroll bar.
    int width = 2 * list.frameWidth() + list.verticalScrollBar()->sizeHint().width();
    for (int column = 0; column < list.columnCount(); ++column)
        width += list.columnWidth(column);
    list.setMinimumWidth(width);
}

// A radio group under a titled box; the buttons' ids are their values.
QButtonGroup* AddModeGroup(QWidget* parent, QGridLayout& layout, int row, const char* title, int firstId,
                           std::initializer_list<const char*> texts, QPushButton* reset)
{
    auto* box = new QGroupBox(QString::fromLatin1(title), parent);
    auto* boxLayout = new QVBoxLayout(box);
    auto* group = new QButtonGroup(box);
    int value = 0;
    // The position in the list is the mode value: the third robot text, "Partial", gets group ID 2
    // and control ID firstId + 2. OnRunCalibration stores the group ID as the mode, so reordering
    // the texts would change what they select.
    for (const char* text : texts) {
        auto* radio = new QRadioButton(QString::fromLatin1(text), box);
        QorDataExchange::SetControlId(*radio, firstId + value);
        group->addButton(radio, value++);
        boxLayout->addWidget(radio);
    }
    // Adding the button to the box's layout also moves it under the box as its parent.
    boxLayout->addWidget(reset);
    layout.addWidget(box, row, 2);
    return group;
}

} // namespace

// The caller sets m_prompt and the three coordinates, calls DoModal, and reads the coordinates
// back only if that returns Accepted.
DVXLAskUserVector::DVXLAskUserVector(QWidget* parent) : QDialog(parent)
{
    setWindowTitle(QStringLiteral("Input"));
    auto* layout = new QGridLayout(this);
    m_promptLabel = new QLabel(this);
    QorDataExchange::SetControlId(*m_promptLabel, 1136);
    layout->addWidget(m_promptLabel, 0, 0, 1, 2);
    const int ids[3] = { 1025, 1134, 1135 };
    const char* names[3] = { "X", "Y", "Z" };
    for (int i = 0; i < 3; ++i) {
        layout->addWidget(new QLabel(QString::fromLatin1(names[i]), this), i + 1, 0);
        m_edits[i] = new QLineEdit(this);
        QorDataExchange::SetControlId(*m_edits[i], ids[i]);
        layout->addWidget(m_edits[i], i + 1, 1);
    }
    auto* ok = AddButton(this, 1, "OK");
    auto* cancel = AddButton(this, 2, "Cancel");
    ok->setDefault(true);
    layout->addWidget(ok, 4, 0);
    layout->addWidget(cancel, 4, 1);
    connect(ok, &QPushButton::clicked, this, &DVXLAskUserVector::accept);
    connect(cancel, &QPushButton::clicked, this, &DVXLAskUserVector::reject);
}

// With save false the members go to the controls, otherwise back. The save direction turns text
// that is no number into 0, so accept() has to check the fields first.
void DVXLAskUserVector::UpdateData(bool save)
{
    double* fields[3] = { &m_x, &m_y, &m_z };
    if (!save) {
        m_promptLabel->setText(m_prompt);
        // Fifteen significant digits keep a value practically unchanged when the user confirms
        // without editing; 0.1 still shows as 0.1. Writing and reading both use the decimal point
        // whatever the system locale, so "1,5" is refused.
        for (int i = 0; i < 3; ++i)
            m_edits[i]->setText(QString::number(*fields[i], 'g', 15));
        return;
    }
    for (int i = 0; i < 3; ++i)
        *fields[i] = m_edits[i]->text().trimmed().toDouble();
}

void DVXLAskUserVector::accept()
{
    // A field that is not a number keeps the dialog open on it instead of entering a zero.
    for (QLineEdit* edit : m_edits) {
        bool ok = false;
        edit->text().trimmed().toDouble(&ok);
        if (!ok) {
            QorPrompts::Instance().MessageBox(QStringLiteral("Please enter a number."), windowTitle(), Prompt::MB_OK);
            edit->setFocus();
            return;
        }
    }
    UpdateData(true);
    QDialog::accept();
}

int DVXLAskUserVector::DoModal()
{
    UpdateData(false);
    QorWidgetTranslation::Translate(this, 1);
    return exec();
}

PoseFancyList::PoseFancyList(DVXLCalibration& dlg, QWidget* parent) : FancyList(parent), m_dlg(dlg) {}

// The row is used as the pose index, the number FillPoseList gives each item, so sorting the list
// does not redirect a tick. The shown residuals are not evaluated again here; they stay until the
// next Refresh.
void PoseFancyList::OnCheckChange(DWORD row, int state)
{
    // Setting the ticks during a refill must not be taken for a change by the user and written
    // back to the poses.
    if (m_filling)
        return;
    auto& poses = m_dlg.Calibration().poses;
    if (row >= DWORD(poses.GetSize()))
        return;
    const CriticalSectionLock lock(m_dlg.m_calLock);
    poses.Get(row).Active = state != 0;
}

// Compares two poses by index: positive puts row1 after row2, and descending order flips the sign.
// Indexes past the end and columns without a rule count as equal.
int PoseFancyList::SortCompareOperator(int column, DWORD row1, DWORD row2, bool ascending)
{
    const auto& poses = m_dlg.Calibration().poses;
    const auto count = DWORD(poses.GetSize());
    if (row1 >= count || row2 >= count)
        return 0;
    const ManipCalPose& a = poses.Get(row1);
    const ManipCalPose& b = poses.Get(row2);
    // Compares instead of subtracting: a difference such as 0.4 - 0.1 would become 0 as an int and
    // make two different residuals look equal.
    const auto byValue = [](double x, double y) { return x > y ? 1 : (x < y ? -1 : 0); };
    int result = 0;
    switch (column) {
    case DVXLCalibration::ColName: result = StringHelper::NumberedNameCompare(a.Name, b.Name); break;
    case DVXLCalibration::ColErrorXyz:
        // Residuals are ordered by length, as they are shown: (0.3, 0.4, 0) counts as 0.5.
        result = byValue(a.PositionResidual.Length(), b.PositionResidual.Length());
        break;
    case DVXLCalibration::ColErrorOrient:
        result = byValue(a.OrientationResidual.Length(), b.OrientationResidual.Length());
        break;
    default: return 0;
    }
    return ascending ? result : -result;
}

ManipFancyList::ManipFancyList(DVXLCalibration& dlg, QWidget* parent) : FancyList(parent), m_dlg(dlg) {}

void ManipFancyList::OnRClick(const QPoint&, DWORD row, int)
{
    // The row needs no check here because EditSegment tests the range: a DWORD of 0xFFFFFFFF
    // arrives there as -1 and is turned away.
    CallHandler(lcQorEventLoop, "Robot Calibration: edit link", [this, row] { m_dlg.EditSegment(int(row)); });
}

// The calibration, the lock and the hidden-features flag are kept by reference and must outlive
// the dialog. The copy in m_saved is taken before any control exists, so it holds the state from
// before the first edit.
DVXLCalibration::DVXLCalibration(ZKCalibration& calibIn, CriticalSectionWrapper& calLock,
                                 const bool& showHiddenFeatures, QString reportFolder,
                                 std::function<void(const QString&)> openDocument, QWidget* parent)
    : QDialog(parent), m_calibIn(calibIn), m_saved(std::make_unique<ZKCalibration>(calibIn)), m_calLock(calLock),
      m_showHiddenFeatures(showHiddenFeatures), m_reportFolder(std::move(reportFolder)),
      m_openDocument(std::move(openDocument))
{
    setWindowTitle(QStringLiteral("Robot Calibration"));
    auto* layout = new QGridLayout(this);

    m_manipList = new ManipFancyList(*this, this);
    QorDataExchange::SetControlId(*m_manipList, IDC_COMPONENTS);
    m_manipList->InsertColumn(0, QStringLiteral("Component (R-Click to edit)"), 200);
    m_manipList->setRootIsDecorated(false);
    m_manipList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_manipList->setSelectionBehavior(QAbstractItemView::SelectRows);
    FitColumns(*m_manipList);
    layout->addWidget(m_manipList, 0, 0, 4, 1);

    m_poseList = new PoseFancyList(*this, this);
    QorDataExchange::SetControlId(*m_poseList, IDC_POSES);
    m_poseList->SetCheckBoxes(true);
    m_poseList->InsertColumn(ColName, QStringLiteral("Pose Name"), 180);
    m_poseList->InsertColumn(ColErrorXyz, QStringLiteral("Error xyz"), 75);
    m_poseList->InsertColumn(ColErrorOrient, QStringLiteral("Error Orient."), 75);
    m_poseList->headerItem()->setTextAlignment(ColErrorXyz, Qt::AlignRight | Qt::AlignVCenter);
    m_poseList->headerItem()->setTextAlignment(ColErrorOrient, Qt::AlignRight | Qt::AlignVCenter);
    m_poseList->setRootIsDecorated(false);
    m_poseList->setSelectionMode(QAbstractItemView::SingleSelection);
    m_poseList->setSelectionBehavior(QAbstractItemView::SelectRows);
    FitColumns(*m_poseList);
    layout->addWidget(m_poseList, 0, 1, 4, 1);

    // The solution texts and the measured point.
    auto* texts = new QVBoxLayout;
    // Refresh addresses these labels by position: 0 position errors, 1 orientation errors, 2
    // solution figures, 3 measured point. Keep the order when adding one.
    const int textIds[4] = { IDC_XYZ_TEXT, IDC_ORIENT_TEXT, IDC_SOLVE_TEXT, IDC_POINT_TEXT };
    for (int i = 0; i < 4; ++i) {
        m_texts[i] = new QLabel(this);
        QorDataExchange::SetControlId(*m_texts[i], textIds[i]);
        texts->addWidget(m_texts[i]);
    }
    m_editPoint = AddButton(this, IDC_EDIT_POINT, "Edit");
    texts->addWidget(m_editPoint);
    layout->addLayout(texts, 4, 0, 1, 2);

    m_baseMode = AddModeGroup(this, *layout, 0, "Base", IDC_BASE_MODE, { "Fixed", "6 DOF" },
                              AddButton(this, IDC_RESET_BASE, "Reset"));
    m_robotMode = AddModeGroup(this, *layout, 1, "Robot", IDC_ROBOT_MODE, { "Fixed", "Full", "Partial", "Custom" },
                               AddButton(this, IDC_RESET_ROBOT, "Reset"));
    m_toolMode = AddModeGroup(this, *layout, 2, "Tool", IDC_TOOL_MODE, { "Fixed", "6 DOF", "XYZ" },
                              AddButton(this, IDC_RESET_TOOL, "Reset"));

    // The tool load.
    auto* load = new QGridLayout;
    // Same order as the field pointers in UpdateData (centre of mass X, Y, Z, then mass); the two
    // arrays are matched by index alone.
    const int loadIds[4] = { IDC_CM_X, IDC_CM_Y, IDC_CM_Z, IDC_KG };
    const char* loadNames[4] = { "CM.X", "CM.Y", "CM.Z", "KG" };
    for (int i = 0; i < 4; ++i) {
        load->addWidget(new QLabel(QString::fromLatin1(loadNames[i]), this), i, 0);
        m_load[i] = new QLineEdit(this);
        QorDataExchange::SetControlId(*m_load[i], loadIds[i]);
        load->addWidget(m_load[i], i, 1);
    }
    layout->addLayout(load, 3, 2);

    auto* buttons = new QVBoxLayout;
    m_directSearch = new QCheckBox(QStringLiteral("Use Direct Search Solver"), this);
    QorDataExchange::SetControlId(*m_directSearch, IDC_DIRECT_SEARCH);
    m_valid = new QCheckBox(QStringLiteral("Set Calibration Valid"), this);
    QorDataExchange::SetControlId(*m_valid, IDC_VALID);
    auto* apply = AddButton(this, 1, "Apply");
    apply->setDefault(true);
    auto* cancel = AddButton(this, 2, "Cancel");
    auto* run = AddButton(this, IDC_RUN, "Run Calibration");
    auto* roughFit = AddButton(this, IDC_ROUGH_FIT, "Rough-fit tool tips to measurements");
    auto* resetAll = AddButton(this, IDC_RESET_ALL, "Reset All Offsets");
    auto* report = AddButton(this, IDC_REPORT, "Generate Report");
    auto* settings = AddButton(this, IDC_SETTINGS, "Settings");
    for (QWidget* widget : std::initializer_list<QWidget*>{ run, roughFit, resetAll, m_directSearch, report, settings,
                                                            m_valid, apply, cancel })
        buttons->addWidget(widget);
    buttons->addStretch(1);
    layout->addLayout(buttons, 0, 3, 5, 1);
    layout->setColumnStretch(1, 1);

    // Routes a click through CallHandler under the given name. The name is captured as a bare
    // pointer, so pass string literals, which live as long as the connection.
    const auto wire = [this](QAbstractButton* button, const char* what, void (DVXLCalibration::*handler)()) {
        connect(button, &QAbstractButton::clicked, this,
                [this, what, handler] { CallHandler(lcQorEventLoop, what, [this, handler] { (this->*handler)(); }); });
    };
    wire(apply, "Robot Calibration: Apply", &DVXLCalibration::OnApply);
    wire(cancel, "Robot Calibration: Cancel", &DVXLCalibration::OnCancel);
    wire(run, "Robot Calibration: Run", &DVXLCalibration::OnRunCalibration);
    wire(roughFit, "Robot Calibration: rough fit", &DVXLCalibration::OnRoughFit);
    wire(resetAll, "Robot Calibration: reset all", &DVXLCalibration::OnResetAll);
    wire(report, "Robot Calibration: report", &DVXLCalibration::OnGenerateReport);
    wire(settings, "Robot Calibration: settings", &DVXLCalibration::OnSettings);
    wire(m_editPoint, "Robot Calibration: measured point", &DVXLCalibration::OnEditMeasuredPoint);
    // Connected to clicked, which setChecked does not emit, so presetting the box in OnInitDialog
    // does not run OnSetValid.
    wire(m_valid, "Robot Calibration: valid", &DVXLCalibration::OnSetValid);
    // The reset buttons are not kept in members, so they are found by control ID. The search
    // covers nested children, which it must, since the buttons now sit inside the group boxes.
    for (auto [id, handler] : { std::pair{ IDC_RESET_BASE, &DVXLCalibration::OnResetBase },
                                std::pair{ IDC_RESET_ROBOT, &DVXLCalibration::OnResetRobot },
                                std::pair{ IDC_RESET_TOOL, &DVXLCalibration::OnResetTool } }) {
        for (auto* button : findChildren<QPushButton*>())
            if (QorDataExchange::ControlId(*button) == id)
                wire(button, "Robot Calibration: reset", handler);
    }
}

DVXLCalibration::~DVXLCalibration()
{
    // A dialog that was never initialised has not restored its placement either; saving then would
    // overwrite the stored one with a default position.
    if (m_initialised)
        PersistentWnd::SaveWndRect(PersistentWnd::WindowsSection(), QLatin1String(kPlacementKey), *this,
                                   kPlacementFlags);
}

QString DVXLCalibration::TitleText(const ZKCalibration& cal)
{
    const ZKTimeStamp& t = cal.m_timestamp;
    return QString::asprintf("Robot Calibration[%d] (%04d-%02d-%02d %02d:%02d:%02d) <%s>", int(cal.m_calibrationId),
                             t.year, t.month, t.day, t.hour, t.minute, t.second, cal.IsValid() ? "Valid" : "Not Valid");
}

QString DVXLCalibration::ReportFileName(const QDateTime& now)
{
    // The time is written with dots because a colon is not allowed in Windows file names. Names
    // sort by time, and two reports made within the same second get the same name.
    return QStringLiteral("KV Robot Cal %1.csv").arg(now.toString(QStringLiteral("yyyy.MM.dd-HH.mm.ss")));
}

bool DVXLCalibration::OnInitDialog()
{
    m_initialised = true;
    setWindowIcon(QApplication::style()->standardIcon(QStyle::SP_ComputerIcon));
    setWindowTitle(TitleText(m_calibIn));
    m_editPoint->setVisible(m_showHiddenFeatures);
    QorWidgetTranslation::Translate(this, 0);
    // A mode without a radio button gives null and leaves the group with nothing checked;
    // OnRunCalibration then takes it as 0.
    if (auto* b = m_robotMode->button(m_calibIn.robotCalMode))
        b->setChecked(true);
    if (auto* b = m_baseMode->button(m_calibIn.baseCalMode))
        b->setChecked(true);
    if (auto* b = m_toolMode->button(m_calibIn.toolCalMode))
        b->setChecked(true);
    // The solver choice is not part of the calibration and starts switched off for each dialog.
    m_directSearch->setChecked(false);
    UpdateData(false);
    {
        // FillComponentList and Refresh take no lock themselves, so the caller has to hold it
        // around both.
        const CriticalSectionLock lock(m_calLock);
        FillComponentList();
        Refresh();
    }
    m_valid->setChecked(m_calibIn.m_valid);
    PersistentWnd::RestoreWndRect(PersistentWnd::WindowsSection(), QLatin1String(kPlacementKey), *this,
                                  kPlacementFlags);
    return true;
}

int DVXLCalibration::DoModal()
{
    if (!m_initialised)
        OnInitDialog();
    return exec();
}

bool DVXLCalibration::UpdateData(bool save)
{
    ManipulatorDeflection& load = m_calibIn.Model().ToolLoad;
    // These pointers lead into the model's own tool load, so writing through them changes the
    // calibration at once.
    double* fields[4] = { &load.CG.x, &load.CG.y, &load.CG.z, &load.Mass };
    if (!save) {
        for (int i = 0; i < 4; ++i)
            m_load[i]->setText(QString::number(*fields[i], 'g', 15));
        return true;
    }
    // Parsed into a local array first: a bad KG then leaves the three centre of mass values
    // untouched too, and the false result tells the caller to stop.
    double values[4] = {};
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        values[i] = m_load[i]->text().trimmed().toDouble(&ok);
        if (!ok) {
            QorPrompts::Instance().MessageBox(QStringLiteral("Please enter a number."), windowTitle(), Prompt::MB_OK);
            m_load[i]->setFocus();
            return false;
        }
    }
    // Only a complete set of numbers reaches the model.
    for (int i = 0; i < 4; ++i)
        *fields[i] = values[i];
    return true;
}

void DVXLCalibration::FillComponentList()
{
    m_manipList->setUpdatesEnabled(false);
    // The selection is noted before the items are deleted and set again after the refill, so
    // editing a link does not lose the user's place.
    m_manipList->StoreSingleSelection();
    m_manipList->DeleteAllItems();
    const Manipulator& model = m_calibIn.Model();
    // The segment index goes in as the item's number; a right click brings it back to EditSegment.
    for (int i = 0; i < model.GetSegmentCount(); ++i)
        m_manipList->InsertItem(i, model.GetSegment(i).Name, DWORD(i));
    m_manipList->RestoreSingleSelection();
    m_manipList->setUpdatesEnabled(true);
}

// Expects up-to-date residuals, so Refresh evaluates the poses before calling it.
void DVXLCalibration::FillPoseList()
{
    // Stays set until the end of the refill, so that OnCheckChange ignores the ticks set below.
    m_poseList->m_filling = true;
    m_poseList->setUpdatesEnabled(false);
    m_poseList->StoreSingleSelection();
    m_poseList->DeleteAllItems();
    for (int i = 0; i < int(m_calibIn.poses.GetSize()); ++i) {
        const ManipCalPose& pose = m_calibIn.poses.Get(quint64(i));
        const int item = m_poseList->InsertItem(i, pose.Name, DWORD(i));
        m_poseList->SetCheck(item, pose.Active);
        m_poseList->SetItemText(item, ColErrorXyz, Fixed(pose.PositionResidual.Length()));
        // A pose without a measured orientation keeps an empty cell, since a number there would
        // look like a real residual.
        if (pose.OrientationMeasured)
            m_poseList->SetItemText(item, ColErrorOrient, Fixed(pose.OrientationResidual.Length()));
        m_poseList->topLevelItem(item)->setTextAlignment(ColErrorXyz, Qt::AlignRight | Qt::AlignVCenter);
        m_poseList->topLevelItem(item)->setTextAlignment(ColErrorOrient, Qt::AlignRight | Qt::AlignVCenter);
    }
    // A sorted list stays sorted across the refill.
    if (m_poseList->GetSortColumn() >= 0)
        m_poseList->Sort();
    m_poseList->RestoreSingleSelection();
    m_poseList->setUpdatesEnabled(true);
    m_poseList->m_filling = false;
}

// Brings everything shown in line with the calibration; the caller holds the lock. The order
// matters: the poses first receive the current measured point, then they are evaluated, and only
// then do the list and the texts read the results.
void DVXLCalibration::Refresh()
{
    const Vector point = m_calibIn.measuredPointInTool.GetTranslation();
    for (int i = 0; i < int(m_calibIn.poses.GetSize()); ++i)
        m_calibIn.poses.Get(quint64(i)).ToolPoint = point;
    m_calibIn.EvaluatePoses();
    FillPoseList();
    const ZKCalibration& c = m_calibIn;
    constexpr int d = kDecimals;
    // Each %.*f takes two arguments, the number of decimals and then the value, hence the repeated
    // d.
    m_texts[0]->setText(QString::asprintf("XYZ Max %.*f, Avg %.*f, RMS %.*f", d, c.posMax, d, c.posAvg, d, c.posRMS));
    m_texts[1]->setText(
        QString::asprintf("Orient. Max %.*f, Avg %.*f, RMS %.*f", d, c.orientMax, d, c.orientAvg, d, c.orientRMS));
    m_texts[2]->setText(QString::asprintf("Variables: %d, Equations: %d  Robustness: %.5f", c.variableCount,
                                          c.equationCount, c.robustness));
    m_texts[3]->setText(QString::asprintf("X = %.*f, Y = %.*f, Z = %.*f", d, point.x, d, point.y, d, point.z));
}

// An ID that belongs to none of the four labels gives an empty string.
QString DVXLCalibration::SolutionText(int id) const
{
    for (QLabel* label : m_texts)
        if (QorDataExchange::ControlId(*label) == id)
            return label->text();
    return {};
}

QLineEdit& DVXLCalibration::LoadEdit(int id) const
{
    for (QLineEdit* edit : m_load)
        if (QorDataExchange::ControlId(*edit) == id)
            return *edit;
    // A reference has to be returned, so an unknown ID gets the first field (CM.X) instead of an
    // error.
    return *m_load[0];
}

// Keeps the change and the new evaluation under one lock, so another thread that takes the lock
// cannot see altered offsets together with the old residuals. The body must not call Refresh
// itself.
template <typename F>
void DVXLCalibration::Change(F&& body)
{
    const CriticalSectionLock lock(m_calLock);
    body();
    Refresh();
}

void DVXLCalibration::OnRunCalibration()
{
    const CriticalSectionLock lock(m_calLock);
    // The typed load goes into the model before solving, so the run works with what is on screen.
    // A refused number ends the handler with neither modes nor solution changed.
    if (!UpdateData(true))
        return;
    // The group returns -1 when nothing is checked; the maximum turns that into 0, which is
    // "Fixed" in all three groups.
    m_calibIn.robotCalMode = std::max(0, m_robotMode->checkedId());
    m_calibIn.baseCalMode = std::max(0, m_baseMode->checkedId());
    m_calibIn.toolCalMode = std::max(0, m_toolMode->checkedId());
    // The outcome shows in the residuals and the solution texts.
    m_calibIn.RunCalibration(m_directSearch->isChecked(), false);
    Refresh();
}

void DVXLCalibration::OnRoughFit()
{
    Change([this] { m_calibIn.BestFitToolTipsToNominals(); });
}

// This and the three resets below act on the live model at once and without a question. The
// earlier offsets come back only through Cancel, which restores the whole calibration.
void DVXLCalibration::OnResetAll()
{
    Change([this] { m_calibIn.Model().ZeroAllOffsets(); });
}

void DVXLCalibration::OnResetBase()
{
    Change([this] { m_calibIn.Model().ZeroBaseOffsets(); });
}

void DVXLCalibration::OnResetRobot()
{
    Change([this] { m_calibIn.Model().ZeroManipOffsets(); });
}

void DVXLCalibration::OnResetTool()
{
    Change([this] { m_calibIn.Model().ZeroToolOffsets(); });
}

// Returns false both when SaveToFile reports a failure and when it throws a CException, so the
// caller has one failure path.
bool DVXLCalibration::WriteReport(const QString& path)
{
    TextFileContainer report;
    {
        // The lock covers only the building of the text in memory; a slow disk then does not hold
        // up other users of the calibration.
        const CriticalSectionLock lock(m_calLock);
        m_calibIn.CreateReport(report, Transform());
    }
    try {
        return report.SaveToFile(path);
    } catch (const CException&) {
        return false;
    }
}

void DVXLCalibration::OnGenerateReport()
{
    const QString path = QDir(m_reportFolder).filePath(ReportFileName(QDateTime::currentDateTime()));
    if (!WriteReport(path)) {
        QorPrompts::Instance().MessageBox(QLatin1String(kReportFailed), windowTitle(), Prompt::MB_OK);
        return;
    }
    // Opening the report is optional: with no function given, the file is just written.
    if (m_openDocument)
        m_openDocument(path);
}

void DVXLCalibration::OnSettings()
{
    // The settings are edited in the live calibration, so the lock covers the whole call. No
    // Refresh follows, and the residuals on screen stay as they were.
    const CriticalSectionLock lock(m_calLock);
    DVXLRobotCalSettings::Edit(m_calibIn, this);
}

// The lock is taken only in Change, after the input dialog has closed, so typing does not block
// others. Refresh then passes the new point on to each pose.
void DVXLCalibration::OnEditMeasuredPoint()
{
    DVXLAskUserVector ask(this);
    ask.m_prompt = QorLang[QStringLiteral("Measured Point in Tool Coordinates")];
    const Vector point = m_calibIn.measuredPointInTool.GetTranslation();
    ask.m_x = point.x;
    ask.m_y = point.y;
    ask.m_z = point.z;
    if (ask.DoModal() != QDialog::Accepted)
        return;
    Change([&] { m_calibIn.measuredPointInTool.SetTranslation(Vector(ask.m_x, ask.m_y, ask.m_z)); });
}

// The flag takes effect on the live calibration immediately, not at Apply; Cancel puts the earlier
// value back. The title is rebuilt because it shows the validity too.
void DVXLCalibration::OnSetValid()
{
    {
        const CriticalSectionLock lock(m_calLock);
        m_calibIn.m_valid = m_valid->isChecked();
    }
    setWindowTitle(TitleText(m_calibIn));
}

// Edits a link and, while its dialog asks for it, moves on to another. Properties returning false
// ends the loop without a refill; otherwise the lists are renewed and step decides: 0 stops, any
// other value is added to the index.
void DVXLCalibration::EditSegment(int index)
{
    const CriticalSectionLock lock(m_calLock);
    for (;;) {
        // Tested on each pass, so stepping past either end simply finishes: with 8 segments, index
        // 7 and a step of 1 give 8, and the loop ends.
        if (index < 0 || index >= m_calibIn.Model().GetSegmentCount())
            return;
        int step = 0;
        if (!m_calibIn.Model().GetSegment(index).Properties(step))
            return;
        FillComponentList();
        Refresh();
        if (step == 0)
            return;
        index += step;
    }
}

// Only the load is read from the controls here. Mode buttons changed since the last run are not
// stored, because the modes reach the calibration only in OnRunCalibration. A refused number keeps
// the dialog open.
void DVXLCalibration::OnApply()
{
    const CriticalSectionLock lock(m_calLock);
    if (!UpdateData(true))
        return;
    const Segment6DOF& tool = m_calibIn.Model().GetTool();
    // The effective tool is nominal plus offset, component by component: a nominal X of 100 with
    // an offset of 0.25 is stored as 100.25.
    const Vector translation = tool.nominalValues.Translation + tool.offsetValues.Translation;
    const Vector rotation = tool.nominalValues.Rotation + tool.offsetValues.Rotation;
    ZKToolData record;
    // The record is first offered the map's entry for this tool, then number, transform and
    // segment are set over it, so they are right whether or not an entry was found.
    m_calibIn.m_toolDataMap.GetToolData(m_calibIn.m_toolId, record);
    record.m_toolNo = m_calibIn.m_toolId;
    record.m_transform.SetTranslationRotation(translation, rotation);
    // The record owns its own copy of the segment, so later edits to the model's tool do not reach
    // into the map.
    record.m_pToolSegment = std::make_unique<Segment6DOF>(tool);
    m_calibIn.m_toolDataMap.AddToolData(record);
    // Must be the base class version: this class's accept() calls OnApply again and would never
    // end.
    QDialog::accept();
}

void DVXLCalibration::accept()
{
    CallHandler(lcQorEventLoop, "Robot Calibration: Apply", [this] { OnApply(); });
}

// Escape and the window's close button arrive here through QDialog, so they undo the changes just
// as the Cancel button does.
void DVXLCalibration::reject()
{
    CallHandler(lcQorEventLoop, "Robot Calibration: Cancel", [this] { OnCancel(); });
}

// Assigning the whole copy undoes everything done since construction: solver runs, resets, load,
// measured point, valid flag and link edits. The base reject is called because this class's own
// would come straight back here.
void DVXLCalibration::OnCancel()
{
    {
        const CriticalSectionLock lock(m_calLock);
        m_calibIn = *m_saved;
    }
    QDialog::reject();
}
