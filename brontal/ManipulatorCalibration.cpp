/*
 * Holds the working state of a robot calibration: the model being calibrated, one stored copy to
 * fall back on, the measured poses and the figures of the last evaluation. Poses arrive from a
 * pair of inch text files or from a serialized stream, and are matched to measured or nominal
 * points by name. The tolerance check, outlier removal and result text read residuals and
 * statistics already stored, so the poses must be evaluated beforehand. Whatever replaces the
 * links of the model also clears the registered calibration variables, which point into those
 * links.
 */
#include "brontal/ManipulatorCalibration.h"

#include "brontal/JointSet.h"
#include "platform/CArchive.h"
#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/QorSerialize.h"
#include "qorcore/foundation/StringHelper.h"
#include "qorcore/foundation/TextFileContainer.h"

// The schema number stays 0; the layout version is the byte that Serialize writes first.
IMPLEMENT_SERIAL(ManipulatorCalibration, CObject, 0)

namespace {

// Point and joint files are inches; the model works in millimetres.
constexpr double kInch = 25.4;

// The fields of each data line of a point or joint file: empty lines, comment lines (a "/" among the first four
// characters) and lines without fields are skipped.
template <class F>
bool forEachDataLine(const QString& path, F handle)
{
    TextFileContainer file;
    file.DisableSafeMode();
    // Fails before the handler has seen a line, so the caller's list is unchanged.
    if (!file.LoadFromFile(path))
        return false;
    CStringArray lines;
    file.Get(lines);
    for (qint64 i = 0; i < lines.GetSize(); ++i) {
        const QString line = lines.GetAt(i);
        // The slash may stand anywhere in the first four characters, so a point named "A/12" is
        // skipped like a comment; names in these files must not have one there.
        if (line.isEmpty() || line.left(4).contains(QLatin1Char('/')))
            continue;
        CStringArray fields;
        if (StringHelper::GetCSVItems(line, fields) < 1 || fields.GetSize() < 1)
            continue;
        // The handler returns nothing: one that leaves early drops its own line, and reading goes
        // on with the next.
        handle(fields);
    }
    return true;
}

} // namespace

// Both models exist from here on, and assignment, storing and restoring copy into them without a
// null check. The default parameters are scaled by 25.4 to fit the millimetre model.
ManipulatorCalibration::ManipulatorCalibration()
    : m_model(std::make_unique<Manipulator>()), m_storedRobot(std::make_unique<Manipulator>())
{
    optimizationParameters.SetDefaults();
    optimizationParameters.Scale(kInch);
}

// Delegates first, because the assignment writes through both model pointers.
ManipulatorCalibration::ManipulatorCalibration(const ManipulatorCalibration& other) : ManipulatorCalibration()
{
    *this = other;
}

ManipulatorCalibration::~ManipulatorCalibration() = default;

// Copies into the existing model objects instead of swapping pointers, so the two Manipulator
// addresses stay the same while their links are rebuilt. A new member must be added here by hand,
// or copies will silently lack it.
ManipulatorCalibration& ManipulatorCalibration::operator=(const ManipulatorCalibration& other)
{
    if (&other == this)
        return *this;
    *m_model = *other.m_model;
    robotCalMode = other.robotCalMode;
    baseCalMode = other.baseCalMode;
    toolCalMode = other.toolCalMode;
    name = other.name;
    secondName = other.secondName;
    maxOutlierCount = other.maxOutlierCount;
    poses = other.poses;
    optimizationParameters = other.optimizationParameters;
    orientationWeight = other.orientationWeight;
    measuredPointInTool = other.measuredPointInTool;
    storedRobotValid = other.storedRobotValid;
    copyComputedPointsToNominals = other.copyComputedPointsToNominals;
    reservedFlag = other.reservedFlag;
    posRMS = other.posRMS;
    posAvg = other.posAvg;
    posMax = other.posMax;
    orientRMS = other.orientRMS;
    orientAvg = other.orientAvg;
    orientMax = other.orientMax;
    worstPoseName = other.worstPoseName;
    equationCount = other.equationCount;
    variableCount = other.variableCount;
    robustness = other.robustness;
    avgTolerance = other.avgTolerance;
    maxTolerance = other.maxTolerance;
    showProgress = other.showProgress;
    buildOffsetTable = other.buildOffsetTable;
    rangeOfMotion = other.rangeOfMotion;
    nominalPoints = other.nominalPoints;
    *m_storedRobot = *other.m_storedRobot;
    // The registrations point into the old model: they are made afresh by the next run.
    m_variables.Clear();
    return *this;
}

// The order of the fields is the format, and both branches must keep to it. A new field needs a
// higher version number when storing and a version test when loading, as buildOffsetTable has.
void ManipulatorCalibration::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << quint8(1);
        ar << qint32(robotCalMode) << qint32(baseCalMode) << qint32(toolCalMode);
        ar << name << secondName;
        ar << qint32(maxOutlierCount);
        ar << orientationWeight;
        ar << storedRobotValid << copyComputedPointsToNominals << reservedFlag;
        ar << posRMS << posAvg << posMax << orientRMS << orientAvg << orientMax;
        ar << worstPoseName;
        ar << qint32(equationCount) << qint32(variableCount);
        ar << robustness << avgTolerance << maxTolerance;
        ar << showProgress;
        ar << buildOffsetTable;
        ar << qint32(poses.GetSize());
        for (quint64 i = 0; i < poses.GetSize(); ++i)
            poses.Get(i).Serialize(ar);
    } else {
        quint8 version = 0;
        // The stream holds these as 32-bit integers, so they are read into variables of exactly
        // that width and then assigned to the members.
        qint32 robot, base, tool, outliers, equations, variables;
        ar >> version;
        ar >> robot >> base >> tool;
        ar >> name >> secondName;
        ar >> outliers;
        ar >> orientationWeight;
        QorSerialize::SerializeboolAsBYTE(ar, storedRobotValid);
        QorSerialize::SerializeboolAsBYTE(ar, copyComputedPointsToNominals);
        QorSerialize::SerializeboolAsBYTE(ar, reservedFlag);
        ar >> posRMS >> posAvg >> posMax >> orientRMS >> orientAvg >> orientMax;
        ar >> worstPoseName;
        ar >> equations >> variables;
        ar >> robustness >> avgTolerance >> maxTolerance;
        QorSerialize::SerializeboolAsBYTE(ar, showProgress);
        // Version 0 streams lack this byte; for them the value stays true.
        buildOffsetTable = true;
        if (version >= 1)
            QorSerialize::SerializeboolAsBYTE(ar, buildOffsetTable);
        robotCalMode = robot;
        baseCalMode = base;
        toolCalMode = tool;
        maxOutlierCount = outliers;
        equationCount = equations;
        variableCount = variables;

        qint32 count = 0;
        ar >> count;
        // Must come before the cast below, which would turn -1 into an enormous unsigned count.
        if (count < 0)
            ar.Fail(CArchiveException::badIndex);
        // Each pose takes well over a hundred bytes: a count beyond what remains is a damaged stream.
        ar.RequireAvailable(quint64(count) * 100);
        poses.DeleteAll();
        m_variables.Clear();
        for (qint32 i = 0; i < count; ++i) {
            // Read completely before it joins the list, so an exception halfway through frees this
            // pose and adds nothing.
            auto pose = std::make_unique<ManipCalPose>();
            pose->Serialize(ar);
            poses.Add(std::move(pose));
        }
    }
    // Shared by both directions: each object stores or loads itself, in this order.
    rangeOfMotion.Serialize(ar);
    nominalPoints.Serialize(ar);
    measuredPointInTool.Serialize(ar);
    optimizationParameters.Serialize(ar);
    m_model->Serialize(ar);
    m_storedRobot->Serialize(ar);
}

// Loading accepts any mode number from the stream; one outside the table, such as 7, gives
// "unknown".
QString ManipulatorCalibration::GetRobotCalModeString(int mode)
{
    switch (mode) {
    case 0: return QStringLiteral("Fixed");
    case 1: return QStringLiteral("Full");
    case 2: return QStringLiteral("Drift");
    case 3: return QStringLiteral("Custom");
    default: return QStringLiteral("unknown");
    }
}

QString ManipulatorCalibration::GetBaseCalModeString(int mode)
{
    switch (mode) {
    case 0: return QStringLiteral("Fixed");
    case 1: return QStringLiteral("6DOF");
    default: return QStringLiteral("unknown");
    }
}

// The numbers are not shared between the three tables: 2 is "XYZ Only" here, "Drift" for the robot
// and unknown for the base.
QString ManipulatorCalibration::GetToolCalModeString(int mode)
{
    switch (mode) {
    case 0: return QStringLiteral("Fixed");
    case 1: return QStringLiteral("6DOF");
    case 2: return QStringLiteral("XYZ Only");
    default: return QStringLiteral("unknown");
    }
}

// There is one slot, so a second call overwrites the first copy.
void ManipulatorCalibration::StoreRobot()
{
    *m_storedRobot = *m_model;
    storedRobotValid = true;
}

// Returns false and changes nothing when no robot was stored. The stored copy stays valid, so it
// can be restored repeatedly. Result frames are not part of the copy; run forward kinematics
// before reading them.
bool ManipulatorCalibration::RestoreRobot()
{
    if (!storedRobotValid)
        return false;
    *m_model = *m_storedRobot;
    m_variables.Clear();
    return true;
}

// Finds the first match; index is left untouched when there is none.
bool ManipulatorCalibration::FindPose(const QString& poseName, int& index) const
{
    for (quint64 i = 0; i < poses.GetSize(); ++i)
        if (StringHelper::NameCompare(poses.Get(i).Name, poseName) == 1) {
            index = int(i);
            return true;
        }
    return false;
}

// Appends to points in the units of the file, leaving conversion to the caller. True only when at
// least one point was added.
bool ManipulatorCalibration::LoadPosValues(VectorNamedArray& points, const QString& path) const
{
    const qint64 before = points.GetSize();
    const bool read = forEachDataLine(path, [&](const CStringArray& fields) {
        Vector p;
        // A line with fewer than four fields still adds its name, with a default vector; one with
        // four or more but an unreadable coordinate, such as "P1,1,2,x", is dropped whole.
        if (fields.GetSize() >= 4) {
            double x, y, z;
            if (!QorReadDouble(fields.GetAt(1), x) || !QorReadDouble(fields.GetAt(2), y)
                || !QorReadDouble(fields.GetAt(3), z))
                return;
            p = Vector(x, y, z);
        }
        points.Add(fields.GetAt(0), p);
    });
    return read && points.GetSize() > before;
}

bool ManipulatorCalibration::LoadJointValues(QorObArray<JointSet>& sets, const QString& path) const
{
    const quint64 before = sets.GetSize();
    const bool read = forEachDataLine(path, [&](const CStringArray& fields) {
        auto set = std::make_unique<JointSet>();
        set->Name = fields.GetAt(0);
        // Field f fills slot f - 1. An unreadable field leaves its slot at the initial value
        // without shifting the later ones, and fields beyond MaxValues are ignored.
        for (qint64 f = 1; f < fields.GetSize() && f <= JointSet::MaxValues; ++f) {
            double v = 0.0;
            if (QorReadDouble(fields.GetAt(f), v))
                set->Values[size_t(f - 1)] = v;
        }
        set->Count = 6;
        sets.Add(std::move(set));
    });
    return read && sets.GetSize() > before;
}

bool ManipulatorCalibration::LoadQorDataFiles(const QString& jointPath, const QString& pointPath)
{
    // Both files are read before anything changes, so a failed import leaves the calibration as it was.
    VectorNamedArray points;
    QorObArray<JointSet> sets;
    if (!LoadPosValues(points, pointPath) || !LoadJointValues(sets, jointPath))
        return false;
    poses.DeleteAll();
    for (quint64 i = 0; i < sets.GetSize(); ++i) {
        const JointSet& set = sets.Get(i);
        // Poses follow the order of the joint file. A joint set without a point of the same name
        // is left out, as is a point without a joint set.
        const qint64 found = points.FindIndex(set.Name);
        if (found < 0)
            continue;
        auto pose = std::make_unique<ManipCalPose>();
        pose->Name = set.Name;
        pose->JointValues.Create(6, 1);
        for (int j = 0; j < 6; ++j)
            pose->JointValues[j] = set.Values[size_t(j)];
        Vector measured = points[found];
        // Only the point is a length: 10 in the file becomes 254 mm, while the joint values are
        // taken unchanged.
        measured.Scale(kInch);
        pose->MeasuredPoint = measured;
        poses.Add(std::move(pose));
    }
    EvaluatePoses();
    name = QStringLiteral("Qor Data Import");
    secondName = QStringLiteral("Qor Data Import");
    ManipulatorDeflection load;
    load.Mass = 1.0;
    load.CG = Vector(0.0, 0.0, 100.0);
    m_model->SetToolLoad(load);
    return true;
}

void ManipulatorCalibration::PushNominalsIntoPoses(QString& message)
{
    int set = 0;
    int removed = 0;
    // No increment in the header: removal moves the next pose into slot i, which must then be
    // examined too. With an empty nominal list every pose is removed.
    for (quint64 i = 0; i < poses.GetSize();) {
        const qint64 found = nominalPoints.FindIndex(poses.Get(i).Name);
        if (found >= 0) {
            // Copied without scaling, so the nominals must already be in millimetres.
            poses.Get(i).MeasuredPoint = nominalPoints[found];
            ++set;
            ++i;
        } else {
            poses.DeleteAndRemoveAt(i);
            ++removed;
        }
    }
    message = QorFormat(QStringLiteral("Set %d pose nominals.  Removed %d poses."), set, removed);
}

// Both limits are inclusive: an average of 0.10 passes a tolerance of 0.10, but a maximum above
// its own limit still fails the whole check.
bool ManipulatorCalibration::CheckTolerance() const
{
    return !(posMax > maxTolerance || posAvg > avgTolerance);
}

// Deactivates one pose per call, judged by position residual alone. Residuals are not recomputed
// here, so evaluate again between calls; the limit on the number of outliers is left to the
// caller.
bool ManipulatorCalibration::UnCheckWorstOutlier(QString& message)
{
    if (poses.GetSize() == 0)
        return false;
    ManipCalPose* worst = nullptr;
    double largest = 0.0;
    for (quint64 i = 0; i < poses.GetSize(); ++i) {
        ManipCalPose& pose = poses.Get(i);
        if (!pose.Active)
            continue;
        const double length = pose.PositionResidual.Length();
        // Strictly greater, so the first of equal residuals is chosen, and false is returned when
        // every active pose has a zero residual.
        if (length > largest) {
            largest = length;
            worst = &pose;
        }
    }
    if (!worst)
        return false;
    worst->Active = false;
    message = QorFormat(QStringLiteral("Eliminated Outlier: %s   Error: %.3f"), worst->Name, largest);
    return true;
}

void ManipulatorCalibration::GetResultsString(QString& text) const
{
    text = QorFormat(QStringLiteral("RMS: %.3f, AVG: %.3f, MAX:%.3f,  Equations: %d, Variables: %d,  Robustness: %.6f"),
                     posRMS, posAvg, posMax, equationCount, variableCount, robustness);
}

// The weighted mean of the absolute joint differences, over the length of the shortest vector.
// Differences of 10 and 30 with weights 1 and 3 give (10 + 90) / 4 = 25. Angles are not wrapped:
// 179 and -179 count as 358 apart.
double ManipulatorCalibration::EvaluatePoseCoverageComponent(const GenVec& pose, const GenVec& candidate,
                                                             const GenVec& weights)
{
    const int n = std::min({ pose.GetSize(), candidate.GetSize(), weights.GetSize() });
    double sum = 0.0;
    double weightSum = 0.0;
    for (int i = 0; i < n; ++i) {
        if (weights[i] == 0.0)
            continue;
        sum += std::abs(candidate[i] - pose[i]) * weights[i];
        weightSum += weights[i];
    }
    // Without a positive total weight there is nothing to divide by, and 360 is returned, the same
    // value as for an empty pose list.
    return weightSum > 0.0 ? sum / weightSum : 360.0;
}

// The distance from the candidate to its nearest pose, inactive ones included; a large result
// means that no pose lies close to it.
double ManipulatorCalibration::EvaluatePoseCoverage(const GenVec& candidate, const GenVec& weights) const
{
    double smallest = 360.0;
    bool any = false;
    for (quint64 i = 0; i < poses.GetSize(); ++i) {
        const double v = EvaluatePoseCoverageComponent(poses.Get(i).JointValues, candidate, weights);
        // The first distance replaces the starting 360 even when larger, as joints at -200 and 200
        // differ by 400.
        smallest = any ? std::min(smallest, v) : v;
        any = true;
    }
    return smallest;
}
