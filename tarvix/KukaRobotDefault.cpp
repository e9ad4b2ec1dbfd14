#include "tarvix/KukaRobotDefault.h"

#include "brontal/Manipulator.h"
#include "brontal/Segment6DOF.h"

namespace {

struct JointLimit
{
    double minimum;
    double maximum;
};

// KR 5 joint limits in degrees, joints 1 to 6.
constexpr JointLimit kKr5Limits[6] = { { -155, 155 }, { -180, 65 },  { -15, 158 },
                                       { -350, 350 }, { -130, 130 }, { -350, 350 } };

void setAllFlags(Segment6DOF& link)
{
    link.fullCalFlags.SetAll(true);
    link.driftCalFlags.SetAll(true);
    link.customCalFlags.SetAll(true);
}

} // namespace

QString KukaRobotDefault::ModelFile(const QString& programFolder)
{
    return programFolder + QStringLiteral("Robot Models/Kuka KR 5.ManipKin");
}

bool KukaRobotDefault::BuildDefault(Manipulator& manip, const QString& programFolder, Qorcore::Log& log)
{
    const QString file = ModelFile(programFolder);
    log.InfoF(QStringLiteral("KukaRobot::BuildDefault file = ") + file);

    // Loaded beside the model in use, so that a missing or short file leaves a model the robot services can
    // work on.
    Manipulator loaded(manip);
    if (!loaded.LoadManipulator(file) || loaded.GetSegmentCount() < 7)
        return false;
    log.InfoF(QStringLiteral("KukaRobot::BuildDefault: Default file located"));

    for (int i = 0; i < 6; ++i) {
        JointVariable& joint = loaded.GetSegment(i + 1).JointVar;
        joint.encoderLimitMin = kKr5Limits[i].minimum;
        joint.encoderLimitMax = kKr5Limits[i].maximum;
    }
    setAllFlags(loaded.GetBase());
    setAllFlags(loaded.GetTool());
    manip = loaded;
    return true;
}
