/*
 * Feeds typed joint positions to the robot interface and displays what the model holds afterwards.
 * A refresh runs in a fixed order: controls into members, the deflection call, the TCP line,
 * moments copied out of the active calibration, polarity bits unpacked, members back into
 * controls. The moments must be read after the call, because it is the call that leaves the
 * deflected state in the model. DoDataExchange serves both directions, so each value is bound to
 * its control in one place.
 */
#include "tarvix/DTestJointMoments.h"

#include "brontal/Manipulator.h"
#include "platform/HandlerCall.h"
#include "qorcore/ui/DialogKit.h"
#include "qorcore/ui/QorDDXFunctions.h"
#include "qorcore/ui/QorDataExchange.h"
#include "qorcore/ui/QorWidgetTranslation.h"
#include "tarvix/RobInterface.h"
#include "tarvix/ZKCalibration.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

// The robot interface is kept by reference and must outlive the dialog.
DTestJointMoments::DTestJointMoments(RobInterface& robInterface, ActiveCalAccess withActiveCal, QWidget* parent)
    : QDialog(parent), ri(robInterface), m_withActiveCal(std::move(withActiveCal))
{
    using dialogkit::WithId;
    setObjectName(QStringLiteral("DTestJointMoments"));
    setWindowTitle(QStringLiteral("Test Joint Moments"));

    auto* inputs = new QGridLayout;
    inputs->addWidget(new QLabel(QStringLiteral("Calibration ID"), this), 0, 0);
    inputs->addWidget(WithId(new QLineEdit(this), IDC_CAL_ID), 0, 1);
    inputs->addWidget(new QLabel(QStringLiteral("Tool Number"), this), 1, 0);
    inputs->addWidget(WithId(new QLineEdit(this), IDC_TOOL_NO), 1, 1);

    // One row per axis: its position, then the moment in that joint and its polarity.
    auto* axes = new QGridLayout;
    axes->addWidget(new QLabel(QStringLiteral("Position"), this), 0, 1);
    axes->addWidget(new QLabel(QStringLiteral("Moment X"), this), 0, 2);
    axes->addWidget(new QLabel(QStringLiteral("Moment Y"), this), 0, 3);
    axes->addWidget(new QLabel(QStringLiteral("Moment Z"), this), 0, 4);
    axes->addWidget(new QLabel(QStringLiteral("Polarity"), this), 0, 5);
    for (int i = 0; i < kAxes; ++i) {
        axes->addWidget(new QLabel(QStringLiteral("Axis %1").arg(i), this), i + 1, 0);
        axes->addWidget(WithId(new QLineEdit(this), AxisControlId(i)), i + 1, 1);
        // The component picks both control and column: row 2 with c = 1 has the ID 1031 + 6 + 1 =
        // 1038 and sits in grid column 3, under "Moment Y".
        for (int c = 0; c < 3; ++c)
            axes->addWidget(WithId(new QLineEdit(this), MomentControlId(i, c)), i + 1, 2 + c);
        axes->addWidget(WithId(new QLabel(this), IDC_POLARITY0 + i), i + 1, 5);
    }

    m_tcp = WithId(new QLabel(this), IDC_TCP);
    m_refresh = dialogkit::Button(this, IDC_REFRESH, QStringLiteral("Refresh"));
    m_exit = dialogkit::Button(this, IDC_EXIT, QStringLiteral("Exit"));
    // No default button: Enter must not run anything.
    m_refresh->setAutoDefault(false);
    m_exit->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_refresh);
    buttons->addStretch();
    buttons->addWidget(m_exit);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(inputs);
    layout->addLayout(axes);
    layout->addWidget(m_tcp);
    layout->addLayout(buttons);

    connect(m_refresh, &QPushButton::clicked, this,
            GuardedSlot(this, &DTestJointMoments::OnBnClickedRefresh, "Test Joint Moments: Refresh"));
    // Calls done directly because reject() is overridden to do nothing.
    connect(m_exit, &QPushButton::clicked, this, [this] { done(QDialog::Rejected); });
}

// The direction is held by dx. Moments are exchanged both ways like the inputs, so text that is no
// number in a moment field stops a refresh as well.
void DTestJointMoments::DoDataExchange(QorDataExchange& dx)
{
    QorDDXFunctions::DDX_TextQor(dx, IDC_CAL_ID, m_calId);
    QorDDXFunctions::DDX_TextQor(dx, IDC_TOOL_NO, m_toolNo);
    for (int i = 0; i < kAxes; ++i)
        QorDDXFunctions::DDX_TextQor(dx, AxisControlId(i), m_axis[size_t(i)]);
    for (int i = 0; i < kAxes; ++i) {
        Vector& moment = m_moment[size_t(i)];
        QorDDXFunctions::DDX_TextQor(dx, MomentControlId(i, 0), moment.x);
        QorDDXFunctions::DDX_TextQor(dx, MomentControlId(i, 1), moment.y);
        QorDDXFunctions::DDX_TextQor(dx, MomentControlId(i, 2), moment.z);
    }
    for (int i = 0; i < kAxes; ++i)
        QorDDXFunctions::DDX_TextQor(dx, IDC_POLARITY0 + i, m_polarity[size_t(i)]);
}

bool DTestJointMoments::UpdateData(bool save)
{
    QorDataExchange dx(*this, save);
    DoDataExchange(dx);
    return !dx.Failed();
}

QString DTestJointMoments::TcpText(const Vector& t, const Vector& r)
{
    // Each number is padded to at least eight characters with three decimals, so 1.5 becomes "
    // 1.500" and the line keeps its width while values stay below 10000.
    return QString::asprintf("TCP = {X %8.3lf, Y %8.3lf, Z %8.3lf Rx %8.3lf, Ry %8.3lf, Rz %8.3lf", t.x, t.y, t.z, r.x,
                             r.y, r.z);
}

bool DTestJointMoments::OnBnClickedRefresh()
{
    // A refused value has shown its message; asking with half-read fields would test something the user did not
    // type, so the refresh stops and the fields keep what they held.
    const int calId = m_calId;
    const int toolNo = m_toolNo;
    const auto axis = m_axis;
    const auto moment = m_moment;
    const auto polarity = m_polarity;
    if (!UpdateData(true)) {
        m_calId = calId;
        m_toolNo = toolNo;
        m_axis = axis;
        m_moment = moment;
        m_polarity = polarity;
        return false;
    }

    Vector t, r;
    // Starts at zero, so all polarities show 0 if the call leaves it unset.
    int polarityBits = 0;
    // Whether the service succeeded is not shown: the moments and the TCP are those of whatever calibration the
    // service left active, which is what the user is inspecting.
    ri.GetDeflectionData(m_calId, m_toolNo, m_axis[0], m_axis[1], m_axis[2], m_axis[3], m_axis[4], m_axis[5], t, r,
                         polarityBits);
    m_tcp->setText(TcpText(t, r));

    // Rows past the model's last moving joint keep what they showed before.
    m_withActiveCal([this](ZKCalibration& cal) {
        const Manipulator& model = cal.Model();
        int row = 0;
        // Here s counts segments and row counts moving joints. With segment 0 fixed and segments 1
        // and 2 moving, rows 0 and 1 take the moments of segments 1 and 2.
        for (int s = 0; s < model.GetSegmentCount() && row < kAxes; ++s) {
            const Segment& segment = model.GetSegment(s);
            if (segment.JointVar.IsVariable())
                segment.GetMomentInSegment(m_moment[size_t(row++)]);
        }
    });
    // Bit i belongs to axis i: a value of 5 (binary 000101) gives 1, 0, 1, 0, 0, 0.
    for (int i = 0; i < kAxes; ++i)
        m_polarity[size_t(i)] = (polarityBits >> i) & 1;
    UpdateData(false);
    return true;
}

void DTestJointMoments::showEvent(QShowEvent* event)
{
    // The first show writes the members into the controls, so each field starts with a number and
    // an immediate refresh has something valid to read.
    if (!m_initialised) {
        m_initialised = true;
        UpdateData(false);
        QorWidgetTranslation::Translate(this, 1);
    }
    QDialog::showEvent(event);
}

void DTestJointMoments::closeEvent(QCloseEvent* event)
{
    // The window's close button leaves like Exit.
    event->accept();
    // QDialog's own close handling goes through reject(), which is empty here and would leave the
    // window open.
    done(QDialog::Rejected);
}
