// Manipulator::InverseKinematics: the solve, the acceptance tests and the joint-limit check.
#include "brontal/Manipulator.h"
#include "brontal/ManipulatorInverseKinematicsSystem.h"
#include "brontal/ManipulatorInverseSolverParameters.h"
#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/QorLanguageSupport.h"

// The solve moves the joints of this model as it searches, so success leaves the model at the
// solution and each failing exit puts it back where it started. A failed Setup or Solve returns
// false without a message; only a missed tolerance or a joint limit is explained in messages.
bool Manipulator::InverseKinematics(const Transform& goal, ManipulatorInverseSolverParameters& settings,
                                    CStringArray& messages)
{
    if (!m_inverseSolver)
        m_inverseSolver = std::make_unique<ManipulatorInverseKinematicsSystem>(*this, settings);
    ManipulatorInverseKinematicsSystem& system = *m_inverseSolver;
    // The system outlives the call while settings belongs to the caller, so both pointers are set
    // again before each solve.
    system.Model = this;
    system.Settings = &settings;
    // Setup saves the starting joints before its first possible failure, so this restore also
    // works after a failed Setup. Forward kinematics then brings the frames back in line with the
    // joints.
    auto fail = [&]() {
        SetJointValues(system.StartJointValues);
        ForwardKinematics();
        return false;
    };
    if (!system.Setup(goal))
        return fail();
    if (!system.Solve())
        return fail();

    // Both errors are unweighted, so orientationWeight does not shift this test. An error equal to
    // its tolerance passes: only a greater one fails.
    const bool positionFailed = system.PositionError > settings.positionTolerance;
    const bool orientationFailed = system.OrientationError > settings.orientationToleranceDeg;
    if (positionFailed || orientationFailed) {
        const QString failed = QStringLiteral("FAILED");
        messages.Add(QorLang[QStringLiteral("No Inverse Kinematic Solution found.")]);
        messages.Add(QorFormat(QStringLiteral("Position: error = %.3f, tolerance = %.3f %s"), system.PositionError,
                               settings.positionTolerance, positionFailed ? failed : QString()));
        messages.Add(QorFormat(QStringLiteral("Orientation: error = %.3f, tolerance = %.3f (deg.) %s"),
                               system.OrientationError, settings.orientationToleranceDeg,
                               orientationFailed ? failed : QString()));
        return fail();
    }

    QString names;
    if (AreJointValuesWithinLimits(names, true))
        return true;
    messages.Add(QorLang[QStringLiteral("Joint Limits Exceeded on:")]);
    messages.Add(names);
    return fail();
}
