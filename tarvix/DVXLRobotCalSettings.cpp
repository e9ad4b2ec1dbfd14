/*
 * Builds and runs a modal form over working copies of a calibration's settings. Edit takes the
 * model's gravity, sets the orientation weight and runs the dialog; the first show fills the edits
 * through UpdateData and DoDataExchange, and the same exchange reads them back on OK. OnOK stores
 * the solver parameters and acceptance limits in the calibration itself, but hands gravity back
 * through a reference and leaves the orientation weight in a member. Edit therefore has to finish
 * the job after the dialog is accepted.
 */
#include "tarvix/DVXLRobotCalSettings.h"

#include "brontal/Manipulator.h"
#include "platform/HandlerCall.h"
#include "platform/Prompts.h"
#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/math/OptimizationParameters.h"
#include "qorcore/ui/DialogKit.h"
#include "qorcore/ui/QorDDXFunctions.h"
#include "qorcore/ui/QorDataExchange.h"
#include "qorcore/ui/QorWidgetTranslation.h"
#include "tarvix/ZKCalibration.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// The range half of an integer field's exchange: out of range, the message is shown and the exchange fails.
void DDV_MinMaxInt(QorDataExchange& dx, int value, int minimum, int maximum)
{
    // Does nothing while fields are being loaded into the edits, and nothing once the exchange has
    // failed, so a field that has already been refused does not bring up a second message here.
    // Both limits are allowed: with 1 to 1000, the values 1 and 1000 pass and 0 is refused.
    if (!dx.m_bSaveAndValidate || dx.Failed() || (value >= minimum && value <= maximum))
        return;
    dialogkit::MessageText(
        QorFormat(QorLang[QStringLiteral("Please enter an integer between %d and %d.")], minimum, maximum),
        Prompt::MB_OK | Prompt::MB_ICONWARNING);
    // This is what makes UpdateData return false, which in turn keeps OnOK from storing anything.
    dx.Fail();
}

// The id given here must be the one DoDataExchange uses for the same value, as it is the only link
// between the edit and its member. The parent owns both the label and the edit.
QLineEdit* AddField(QWidget* parent, QFormLayout& form, int controlId, const char* label)
{
    QLineEdit* edit = dialogkit::WithId(new QLineEdit(parent), controlId);
    form.addRow(new QLabel(QString::fromLatin1(label), parent), edit);
    return edit;
}

} // namespace

// Copies the parameters, gravity and acceptance limits out of the calibration, then lays out the
// controls. The edits stay empty here because the orientation weight is set by the caller only
// after construction; showEvent fills them.
DVXLRobotCalSettings::DVXLRobotCalSettings(ZKCalibration& calib, Vector& gravity, QWidget* parent)
    : QDialog(parent), m_calibration(calib),
      m_optimizationParameters(std::make_unique<OptimizationParameters>(calib.optimizationParameters)),
      m_gravity(gravity), m_editedGravity(gravity), m_outliersToDelete(calib.maxOutlierCount),
      m_acceptanceTolMax(calib.maxTolerance), m_acceptanceTolAvg(calib.avgTolerance)
{
    setObjectName(QStringLiteral("DVXLRobotCalSettings"));
    setWindowTitle(QStringLiteral("Robot Calibration Settings"));

    auto* orientation = new QGroupBox(QStringLiteral("Tool Orientation"), this);
    auto* orientationForm = new QFormLayout(orientation);
    AddField(orientation, *orientationForm, IDC_ORIENTATION_WEIGHT, "Weighting Factor:");

    auto* optimisation = new QGroupBox(QStringLiteral("Optimization Parameters"), this);
    auto* optimisationForm = new QFormLayout(optimisation);
    AddField(optimisation, *optimisationForm, IDC_MAX_ITERATIONS, "Maximum Iterations");
    AddField(optimisation, *optimisationForm, IDC_POS_TOLERANCE, "Position Tolerance (MM)");
    AddField(optimisation, *optimisationForm, IDC_ANG_TOLERANCE, "Angular Tolerance (Deg)");
    AddField(optimisation, *optimisationForm, IDC_POS_DELTA, "Position Delta (MM)");
    AddField(optimisation, *optimisationForm, IDC_ANG_DELTA, "Angular Delta (Deg)");
    AddField(optimisation, *optimisationForm, IDC_DAMPING, "Damping");
    AddField(optimisation, *optimisationForm, IDC_DISTANCE_WEIGHT, "Distance Weight");
    AddField(optimisation, *optimisationForm, IDC_ANG_WEIGHT, "Angular Weight");
    AddField(optimisation, *optimisationForm, IDC_PERTURB_GAIN, "Perturbation Gain");
    AddField(optimisation, *optimisationForm, IDC_MIN_PERTURB_GAIN, "Minimum Perturbation Gain");

    auto* gravityGroup = new QGroupBox(QStringLiteral("Gravity Vector (In World Frame)"), this);
    auto* gravityForm = new QFormLayout(gravityGroup);
    AddField(gravityGroup, *gravityForm, IDC_GRAVITY_X, "X");
    AddField(gravityGroup, *gravityForm, IDC_GRAVITY_Y, "Y");
    AddField(gravityGroup, *gravityForm, IDC_GRAVITY_Z, "Z");

    auto* acceptance = new QGroupBox(QStringLiteral("Calibration Acceptance Criteria"), this);
    auto* acceptanceForm = new QFormLayout(acceptance);
    AddField(acceptance, *acceptanceForm, IDC_OUTLIERS, "Number of Outliers to Delete");
    AddField(acceptance, *acceptanceForm, IDC_ACCEPT_MAX, "Acceptance Tolerance MAX");
    AddField(acceptance, *acceptanceForm, IDC_ACCEPT_AVG, "Acceptance Tolerance AVG");

    QPushButton* ok = dialogkit::Button(this, dialogkit::IDOK, QStringLiteral("OK"));
    QPushButton* cancel = dialogkit::Button(this, dialogkit::IDCANCEL, QStringLiteral("Cancel"));
    QPushButton* defaults = dialogkit::Button(this, IDC_SET_DEFAULTS, QStringLiteral("Set Defaults"));
    defaults->setDefault(true);
    connect(ok, &QPushButton::clicked, this,
            GuardedSlot(this, &DVXLRobotCalSettings::OnOK, "Robot Calibration Settings: OK"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(defaults, &QPushButton::clicked, this,
            GuardedSlot(this, &DVXLRobotCalSettings::OnBnClickedSetDefaults, "Robot Calibration Settings: Defaults"));

    auto* left = new QVBoxLayout;
    left->addWidget(orientation);
    left->addWidget(optimisation);
    auto* right = new QVBoxLayout;
    right->addWidget(gravityGroup);
    right->addWidget(acceptance);
    right->addStretch();
    auto* columns = new QHBoxLayout;
    columns->addLayout(left);
    columns->addLayout(right);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(defaults);
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(columns);
    layout->addLayout(buttons);
}

// Defined here because the header only forward declares OptimizationParameters, and the unique_ptr
// needs the complete type to delete it.
DVXLRobotCalSettings::~DVXLRobotCalSettings() = default;

bool DVXLRobotCalSettings::Edit(ZKCalibration& calib, QWidget* parent)
{
    // A local copy that the dialog refers to; OnOK writes the accepted direction into it, so it
    // must outlive the dialog.
    Vector gravity = calib.Model().GetGravityVectorInPart();
    DVXLRobotCalSettings dialog(calib, gravity, parent);
    // Must come before exec, since the first show copies this member into its edit.
    dialog.m_orientationWeight = calib.orientationWeight;
    dialogkit::UseLanguageFont(dialog, IDD);
    if (dialog.exec() != QDialog::Accepted)
        return false;
    // OnOK has already stored the other settings in the calibration; these two remain to be
    // copied.
    calib.orientationWeight = dialog.m_orientationWeight;
    calib.Model().SetGravityVectorInPart(gravity);
    return true;
}

void DVXLRobotCalSettings::DoDataExchange(QorDataExchange& dx)
{
    OptimizationParameters& p = *m_optimizationParameters;
    QorDDXFunctions::DDX_TextQor(dx, IDC_ORIENTATION_WEIGHT, m_orientationWeight);
    // The iteration count is exchanged through a local int, so the range check sees the typed
    // number before it can reach the parameters.
    int maxIterations = int(p.maxIterations);
    QorDDXFunctions::DDX_TextQor(dx, IDC_MAX_ITERATIONS, maxIterations);
    // Has to follow the exchange of the same field, which puts the typed number into the variable
    // being checked.
    DDV_MinMaxInt(dx, maxIterations, 1, 1000);
    QorDDXFunctions::DDX_TextQor(dx, IDC_POS_TOLERANCE, p.PosTolerance);
    QorDDXFunctions::DDX_TextQor(dx, IDC_ANG_TOLERANCE, p.AngTolerance);
    QorDDXFunctions::DDX_TextQor(dx, IDC_POS_DELTA, p.PosDelta);
    QorDDXFunctions::DDX_TextQor(dx, IDC_ANG_DELTA, p.AngDelta);
    QorDDXFunctions::DDX_TextQor(dx, IDC_DAMPING, p.Damping);
    QorDDXFunctions::DDX_TextQor(dx, IDC_DISTANCE_WEIGHT, p.DistanceWeight);
    QorDDXFunctions::DDX_TextQor(dx, IDC_ANG_WEIGHT, p.AngWeight);
    QorDDXFunctions::DDX_TextQor(dx, IDC_PERTURB_GAIN, p.PerturbGain);
    QorDDXFunctions::DDX_TextQor(dx, IDC_MIN_PERTURB_GAIN, p.MinPerturbGain);
    QorDDXFunctions::DDX_TextQor(dx, IDC_GRAVITY_X, m_editedGravity.x);
    QorDDXFunctions::DDX_TextQor(dx, IDC_GRAVITY_Y, m_editedGravity.y);
    QorDDXFunctions::DDX_TextQor(dx, IDC_GRAVITY_Z, m_editedGravity.z);
    QorDDXFunctions::DDX_TextQor(dx, IDC_OUTLIERS, m_outliersToDelete);
    DDV_MinMaxInt(dx, m_outliersToDelete, 0, 50);
    QorDDXFunctions::DDX_TextQor(dx, IDC_ACCEPT_MAX, m_acceptanceTolMax);
    QorDDXFunctions::DDX_TextQor(dx, IDC_ACCEPT_AVG, m_acceptanceTolAvg);
    // Written back only on a successful save, so a refused count such as 0 or 1001 never gets into
    // the working parameters.
    if (dx.m_bSaveAndValidate && !dx.Failed())
        p.maxIterations = maxIterations;
}

// One pass in either direction. A failed save may leave some working members already changed,
// which does not matter to the calibration because OnOK stops before copying them.
bool DVXLRobotCalSettings::UpdateData(bool save)
{
    QorDataExchange dx(*this, save);
    DoDataExchange(dx);
    return !dx.Failed();
}

void DVXLRobotCalSettings::showEvent(QShowEvent* event)
{
    // A dialog can get more than one show event. Filling the edits again would overwrite what the
    // user has typed, so this runs once.
    if (!m_initialised) {
        m_initialised = true;
        UpdateData(false);
        QorWidgetTranslation::Translate(this, 1);
    }
    QDialog::showEvent(event);
}

void DVXLRobotCalSettings::OnOK()
{
    // On a refused value the dialog stays open with the calibration untouched.
    if (!UpdateData(true))
        return;
    m_calibration.optimizationParameters = *m_optimizationParameters;
    m_calibration.maxOutlierCount = m_outliersToDelete;
    m_calibration.maxTolerance = m_acceptanceTolMax;
    m_calibration.avgTolerance = m_acceptanceTolAvg;
    // The length is tested before normalizing, as a zero vector has no direction to scale. For
    // example, (0, 0, -9.81) becomes (0, 0, -1), while (0, 0, 0.0005) is below the limit and is
    // replaced by the default.
    if (m_editedGravity.Length() < kShortestGravity)
        m_editedGravity = Vector(0.0, 0.0, -1.0);
    m_editedGravity.Normalize();
    m_gravity = m_editedGravity;
    // Called on the base class by name, because this class's own accept calls OnOK and would
    // recurse.
    QDialog::accept();
}

void DVXLRobotCalSettings::OnBnClickedSetDefaults()
{
    m_orientationWeight = 0.1;
    *m_optimizationParameters = OptimizationParameters();
    // The solver's defaults are in inches; the calibration works in millimetres.
    m_optimizationParameters->Scale(25.4);
    m_editedGravity = Vector(0.0, 0.0, -1.0);
    m_acceptanceTolMax = 1.0;
    m_acceptanceTolAvg = 1.0;
    m_outliersToDelete = 2;
    // Shows the new members in the edits, replacing whatever was typed. The calibration keeps its
    // old values until OK.
    UpdateData(false);
}
