/*
 * Keeps a nominal robot model and a second one with known errors added, and measures the second by
 * forward kinematics. Changes to the nominal model, the true base or tool, or the errors go
 * through Rebuild, which derives the true model afresh. Measure sends the request's joints through
 * TrueToolInPart, then disturbs the point and converts the units. Noise and outlier act on the
 * measured point alone, so setting them needs no rebuild. The random generator keeps its state
 * between measurements, so noisy results depend on the order of requests as well as on the seed.
 */
#include "tools/zkhost/TrueRobot.h"

#include "brontal/Segment6DOF.h"
#include "brontal/SegmentDH.h"
#include "brontal/SegmentHR.h"
#include "qorcore/foundation/QorFormat.h"
#include "qorcore/link/messages/ZKMeasurementResult.h"
#include "qorcore/link/messages/ZKRequestMeasurement.h"
#include "qorcore/link/messages/ZKUnits.h"
#include "qorcore/math/GenVec.h"

#include <QFileInfo>
#include <QSettings>
#include <cmath>

namespace {

constexpr double kMillimetreScale = 25.4; // the link's units scale of millimetres

bool ParseNumbers(const QString& text, int count, std::vector<double>& values)
{
    const QStringList parts = text.split(QLatin1Char(','));
    if (parts.size() != count)
        return false;
    values.clear();
    for (const QString& part : parts) {
        bool ok = false;
        const double v = part.trimmed().toDouble(&ok); // QString::toDouble reads the C locale
        if (!ok || !std::isfinite(v))
            return false;
        values.push_back(v);
    }
    return true;
}

// Adds to the offsets the model already has instead of replacing them, so a calibrated model file
// keeps its own corrections.
void AddPose(Segment6DOF& segment, const TrueRobotErrors::Pose& error)
{
    segment.offsetValues.Translation += Vector(error.x, error.y, error.z);
    segment.offsetValues.Rotation += Vector(error.rx, error.ry, error.rz);
}

// The segment's runtime type decides which parameters receive the error; a segment of none of
// these three types stays unchanged.
void AddLink(Segment& segment, const TrueRobotErrors::Link& error)
{
    if (auto* dh = dynamic_cast<SegmentDH*>(&segment)) {
        dh->offsetValues.Alpha += error.alpha;
        dh->offsetValues.A += error.a;
        dh->offsetValues.D += error.d;
        dh->offsetValues.Theta += error.theta;
    } else if (auto* hr = dynamic_cast<SegmentHR*>(&segment)) {
        hr->offsetValues.Alpha += error.alpha;
        hr->offsetValues.L += error.a;
        hr->offsetValues.Theta += error.theta;
    } else if (auto* six = dynamic_cast<Segment6DOF*>(&segment)) {
        six->offsetValues.Translation += Vector(error.a, 0.0, error.d);
        six->offsetValues.Rotation += Vector(error.alpha, 0.0, error.theta);
    }
}

} // namespace

TrueRobotErrors TrueRobotErrors::Default()
{
    TrueRobotErrors errors;
    errors.base = Pose{ 1.0, -0.5, 0.8, 0.02, -0.01, 0.03 };
    errors.tool = Pose{ 0.5, 0.3, -0.4, 0.01, 0.02, -0.01 };
    const double theta[] = { 0.05, -0.04, 0.03, -0.02, 0.01 };
    // Index i maps to link i + 2: theta[0] = 0.05 goes to link 2 and theta[4] = 0.01 to link 6.
    // Link 1 gets no entry.
    for (int i = 0; i < 5; ++i)
        errors.links[i + 2].theta = theta[i];
    errors.links[2].a = 0.3;
    errors.links[3].a = -0.2;
    return errors;
}

bool TrueRobotErrors::Load(const QString& path, TrueRobotErrors& errors, QString* reason)
{
    const auto fail = [&](const QString& why) {
        if (reason)
            *reason = why;
        return false;
    };
    // Checked separately because QSettings treats a missing file as empty settings and reports no
    // error.
    if (!QFileInfo(path).isFile())
        return fail(QorFormat(QStringLiteral("no error settings file %s"), path));
    QSettings settings(path, QSettings::IniFormat);
    if (settings.status() != QSettings::NoError)
        return fail(QorFormat(QStringLiteral("cannot read %s"), path));
    // Filled locally and handed over only at the end, so a failed load leaves the caller's errors
    // as they were.
    TrueRobotErrors loaded;
    std::vector<double> v;
    for (const auto& [group, pose] : { std::pair<const char*, Pose*>{ "Base", &loaded.base },
                                       std::pair<const char*, Pose*>{ "Tool", &loaded.tool } }) {
        const QString key = QLatin1String(group) + QLatin1String("/Offset");
        if (!settings.contains(key))
            continue;
        const QVariant value = settings.value(key);
        // QSettings reads an unquoted INI value with commas as a string list, but a quoted one as
        // a single string. Joining the list gives both forms the same text for ParseNumbers.
        const QString text =
            value.typeId() == QMetaType::QStringList ? value.toStringList().join(QLatin1Char(',')) : value.toString();
        if (!ParseNumbers(text, 6, v))
            return fail(QorFormat(QStringLiteral("%s needs six numbers"), key));
        *pose = Pose{ v[0], v[1], v[2], v[3], v[4], v[5] };
    }
    settings.beginGroup(QStringLiteral("Links"));
    for (const QString& key : settings.childKeys()) {
        bool ok = false;
        const int index = key.toInt(&ok);
        const QVariant value = settings.value(key);
        const QString text =
            value.typeId() == QMetaType::QStringList ? value.toStringList().join(QLatin1Char(',')) : value.toString();
        // There is no upper limit here because the model is not known yet; Rebuild skips links
        // beyond the arm.
        if (!ok || index < 1 || !ParseNumbers(text, 4, v))
            return fail(QorFormat(QStringLiteral("Links/%s needs a link index and four numbers"), key));
        loaded.links[index] = Link{ v[0], v[1], v[2], v[3] };
    }
    errors = loaded;
    return true;
}

TrueRobot::TrueRobot() : m_errors(TrueRobotErrors::Default())
{
    m_nominal.BuildDefault();
    Rebuild();
}

// Loads into a temporary, so a file that cannot be read leaves the current nominal and true models
// in place.
bool TrueRobot::LoadNominal(const QString& modelPath, QString* reason)
{
    Manipulator loaded;
    if (!loaded.LoadManipulator(modelPath, reason))
        return false;
    SetNominal(loaded);
    return true;
}

// The errors and any true base or tool set earlier stay in force and are applied to the new model.
void TrueRobot::SetNominal(const Manipulator& nominal)
{
    m_nominal = nominal;
    Rebuild();
}

void TrueRobot::SetTrueBase(const Transform& partFromBase)
{
    m_trueBase = partFromBase;
    Rebuild();
}

void TrueRobot::SetTrueTool(const Transform& flangeToTool)
{
    m_trueTool = flangeToTool;
    Rebuild();
}

void TrueRobot::SetErrors(const TrueRobotErrors& errors)
{
    m_errors = errors;
    Rebuild();
}

// A negative, zero or non-finite sigma turns the noise off. Each call restarts the random
// sequence, even with an unchanged seed.
void TrueRobot::SetNoise(double sigmaMm, unsigned seed)
{
    m_noiseSigma = std::isfinite(sigmaMm) && sigmaMm > 0.0 ? sigmaMm : 0.0;
    m_random.seed(seed);
}

void TrueRobot::SetOutlier(int poseIndex, double mm)
{
    m_outlier = std::make_pair(poseIndex, mm);
}

// Starts from the nominal model every time, so errors do not pile up: a base x error of 1.0 is
// still 1.0 after several setter calls.
void TrueRobot::Rebuild()
{
    m_true = m_nominal;
    m_true.SetSegmentParents();
    if (m_true.GetSegmentCount() < 3)
        return; // no base, arm and tool: nothing to measure
    if (m_trueBase)
        m_true.GetBase().SetNominalTransform(*m_trueBase);
    if (m_trueTool)
        m_true.GetTool().SetNominalTransform(*m_trueTool);
    AddPose(m_true.GetBase(), m_errors.base);
    AddPose(m_true.GetTool(), m_errors.tool);
    // Base and tool are the first and last segments and have pose errors of their own. With eight
    // segments the arm links are 1 to 6.
    const int lastArmLink = m_true.GetSegmentCount() - 2;
    for (const auto& [index, error] : m_errors.links)
        if (index >= 1 && index <= lastArmLink)
            AddLink(m_true.GetSegment(index), error);
}

// The joint values must be set before ForwardKinematics, which ToolInPart is read from. They stay
// set in the true model afterwards, and toolInPart is untouched on failure.
bool TrueRobot::TrueToolInPart(const GenVec& joints, Transform& toolInPart)
{
    if (m_true.GetSegmentCount() < 3 || joints.GetSize() != m_true.GetNumJointValues())
        return false;
    if (!m_true.SetJointValues(joints))
        return false;
    m_true.ForwardKinematics();
    toolInPart = m_true.ToolInPart;
    return true;
}

ZKMeasurementResult TrueRobot::Measure(const ZKRequestMeasurement& request)
{
    ZKMeasurementResult result(request);
    result.m_pointName = QorFormat(QStringLiteral("calPose%d"), request.m_poseIndex);
    Transform frame;
    if (!TrueToolInPart(request.m_jointValues, frame)) {
        result.m_valid = false;
        return result;
    }
    Vector point = frame.GetTranslation();
    if (m_noiseSigma > 0.0) {
        std::normal_distribution<double> noise(0.0, m_noiseSigma);
        // Drawn in separate statements because the evaluation order of function arguments is
        // unspecified; this ties each draw to its axis and keeps a seeded run repeatable.
        const double dx = noise(m_random);
        const double dy = noise(m_random);
        const double dz = noise(m_random);
        point += Vector(dx, dy, dz);
    }
    if (m_outlier && m_outlier->first == request.m_poseIndex)
        point += Vector(0.0, 0.0, m_outlier->second);
    // The answer is in the request's units; the engine works in millimetres.
    const double units = request.m_unitsScale;
    // Comes after noise and outlier, which are in millimetres, so they are converted too. For a
    // request scale of 1 the factor is 1 / 25.4, and 254 mm becomes 10.
    if (ZKUnits::CanRescale(kMillimetreScale, units) && units != kMillimetreScale) {
        point.Scale(units / kMillimetreScale);
        frame.Scale(units / kMillimetreScale);
    }
    result.m_valid = true;
    result.m_frameFlag = true;
    result.m_measuredPoint = point;
    result.m_measuredFrame = frame;
    return result;
}
