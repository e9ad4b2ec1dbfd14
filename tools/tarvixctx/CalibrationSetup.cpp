#include "tools/tarvixctx/CalibrationSetup.h"

#include "brontal/SegmentDH.h"
#include "platform/CArchive.h"
#include "tarvix/ZKCalDataMap.h"

#include <QFile>
#include <QHostAddress>
#include <QTcpServer>

#include <algorithm>
#include <cmath>
#include <exception>

namespace TarvixSetup {

namespace {

// The context file starts with this number before the map (a lower number is a robot type of the old form).
constexpr qint32 kContextMarker = 1000;

struct LinkFlags
{
    bool alpha, a, d, theta;
};

// The full-calibration flags of the six arm links of a model built on the engine's default chain.
void SetArmCalibrationFlags(Manipulator& model)
{
    // Points measured at the tool see the model only up to what the base and tool frames absorb, so a flag on
    // anything they absorb would leave the solve without a unique answer:
    // - the waist link lies wholly before the first joint's motion or along its axis: the base frame holds all of it;
    // - the shoulder and elbow axes are parallel, so a shift along one equals a shift along the other (d of the
    //   elbow stays fixed);
    // - the last link's theta and d turn and move the tool point about and along the last axis: the tool's
    //   translation holds them.
    // Everything else - 18 link parameters - is solved together with the base (6) and tool translation (3).
    static const LinkFlags arm[] = {
        { false, false, false, false }, // waist
        { true, true, true, true },     // shoulder
        { true, true, false, true },    // elbow
        { true, true, true, true },     // roll
        { true, true, true, true },     // pitch
        { true, true, false, false },   // yaw
    };
    int link = 0;
    for (int i = 0; i < model.GetSegmentCount(); ++i) {
        auto* dh = dynamic_cast<SegmentDH*>(&model.GetSegment(i));
        if (!dh || link >= int(std::size(arm)))
            continue;
        const LinkFlags& f = arm[link++];
        dh->fullCalFlags.Alpha = f.alpha;
        dh->fullCalFlags.A = f.a;
        dh->fullCalFlags.D = f.d;
        dh->fullCalFlags.Theta = f.theta;
    }
}

} // namespace

void BuildCalibrationModel(Manipulator& model)
{
    model.BuildDefault();
    SetArmCalibrationFlags(model);
}

void BuildKukaModel(Manipulator& model)
{
    // A compact six-axis arm for about 5 kg: the default chain's axis layout with shorter links (mm).
    struct Link
    {
        double a, d;
        double minimum, maximum; // joint limits in degrees
    };
    static const Link links[] = {
        { 0, 0, -155, 155 },     { 180, 0, -180, 65 }, { 600, 0, -15, 158 },
        { 120, 620, -350, 350 }, { 0, 0, -130, 130 },  { 0, 0, -350, 350 },
    };
    model.BuildDefault();
    int link = 0;
    for (int i = 0; i < model.GetSegmentCount() && link < int(std::size(links)); ++i) {
        auto* dh = dynamic_cast<SegmentDH*>(&model.GetSegment(i));
        if (!dh)
            continue;
        const Link& l = links[link++];
        dh->nominalValues.A = l.a;
        dh->nominalValues.D = l.d;
        dh->JointVar.encoderLimitMin = l.minimum;
        dh->JointVar.encoderLimitMax = l.maximum;
    }
    SetArmCalibrationFlags(model);
}

PointErrors ComparePoints(const Manipulator& model, const Manipulator& truth, const std::vector<GenVec>& joints)
{
    Manipulator a;
    a = model;
    Manipulator b;
    b = truth;
    PointErrors result;
    double sum = 0.0;
    for (const GenVec& values : joints) {
        a.SetJointValues(values);
        b.SetJointValues(values);
        a.ForwardKinematics();
        b.ForwardKinematics();
        const double d = (a.ToolInPart.GetTranslation() - b.ToolInPart.GetTranslation()).Length();
        sum += d * d;
        result.max = std::max(result.max, d);
        ++result.count;
    }
    if (result.count > 0)
        result.rms = std::sqrt(sum / result.count);
    return result;
}

void PrepareContext(ZKCalDataMap& map, const Manipulator& model, int robotType, int maxOutliers, double avgTolerance,
                    double maxTolerance)
{
    map.Clear();
    map.m_robotType = robotType;
    ZKCalibration& active = map.ActiveCal();
    active.Model() = model;
    active.robotCalMode = 1;
    active.maxOutlierCount = maxOutliers;
    active.avgTolerance = avgTolerance;
    active.maxTolerance = maxTolerance;
    active.StoreRobot();
    map.SaveCalibration();
}

bool ReadContext(const QString& path, ZKCalDataMap& map, QString* reason)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        if (reason)
            *reason = file.errorString();
        return false;
    }
    try {
        CArchive ar(&file, CArchive::load, path);
        qint32 marker = 0;
        ar >> marker;
        if (marker != kContextMarker) {
            if (reason)
                *reason = QStringLiteral("not a context file of this form");
            return false;
        }
        map.Serialize(ar);
    } catch (const CException& e) {
        if (reason) {
            QString text;
            *reason = e.GetErrorMessage(text) ? text : QString::fromLatin1(e.ClassName());
        }
        return false;
    } catch (const std::exception& e) {
        if (reason)
            *reason = QString::fromLocal8Bit(e.what());
        return false;
    }
    return true;
}

quint16 FreeLoopbackPort()
{
    QTcpServer probe;
    if (!probe.listen(QHostAddress(QHostAddress::LocalHost), 0))
        return 0;
    return probe.serverPort();
}

} // namespace TarvixSetup
