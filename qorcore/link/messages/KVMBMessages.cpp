/*
 * Gives each machine message its stored form: a version byte, then the fields in one fixed order
 * for both directions. Nested transforms, vectors and states store themselves through their own
 * Serialize, so their bytes sit inside the message's. The returned versions are ignored because
 * each class has a single layout; a later field would need a test on the version.
 */
#include "qorcore/link/messages/KVMBMessages.h"
#include "qorcore/link/messages/MessageFieldIO.h"

using MessageFieldIO::Values;
using MessageFieldIO::Version;

IMPLEMENT_SERIAL(KVMBMachineTransformAndWorkingFrame, CObject, 0)
IMPLEMENT_SERIAL(KVMBMachineStatusUpdate, CObject, 0)
IMPLEMENT_SERIAL(KVMBDriveMachineCompleted, CObject, 0)
IMPLEMENT_SERIAL(KVMBGetStatusNow, CObject, 0)
IMPLEMENT_SERIAL(KVMBDriveMachineToActuatorValues, CObject, 0)
IMPLEMENT_SERIAL(KVMBDriveMachineToFrame, CObject, 0)
IMPLEMENT_SERIAL(KVMBDriveMachineToNamedPosition, CObject, 0)
IMPLEMENT_SERIAL(KVMBDriveMachineThroughPath, CObject, 0)
IMPLEMENT_SERIAL(KVMBMachineParameter, CObject, 0)
IMPLEMENT_SERIAL(KVMBSetMachineParameter, CObject, 0)
IMPLEMENT_SERIAL(TVQKRobotJointUpdate, CObject, 0)

namespace {

// The answers that carry a flag and the machine's state.
void flagAndState(CArchive& ar, qint32& flag, KVMBMachineStatusUpdate& state)
{
    // The literal 0 equals kVersion of both callers, but raising kVersion there would not change
    // this byte.
    Version(ar, 0);
    Values(ar, flag);
    // The state begins with its own version byte, so an answer holds version, flag, version,
    // actuator values and frame.
    state.Serialize(ar);
}

} // namespace

void KVMBMachineTransformAndWorkingFrame::Serialize(CArchive& ar)
{
    Version(ar, kVersion);
    Values(ar, m_name, m_value);
    m_machineTransform.Serialize(ar);
    m_workingFrame.Serialize(ar);
}

void KVMBMachineTransformAndWorkingFrame::Scale(const double& factor)
{
    // Only the two frames hold lengths known here; m_value is left alone.
    m_machineTransform.Scale(factor);
    m_workingFrame.Scale(factor);
}

void KVMBMachineStatusUpdate::Serialize(CArchive& ar)
{
    Version(ar, kVersion);
    m_actuatorValues.Serialize(ar);
    m_frame.Serialize(ar);
}

KVMBDriveMachineCompleted KVMBDriveMachineCompleted::Failed()
{
    KVMBDriveMachineCompleted failed;
    // A new object already says success, so clearing the flag is enough; m_state stays default.
    failed.m_success = 0;
    return failed;
}

void KVMBDriveMachineCompleted::Serialize(CArchive& ar)
{
    flagAndState(ar, m_success, m_state);
}

void KVMBGetStatusNow::Serialize(CArchive& ar)
{
    flagAndState(ar, m_result, m_state);
}

void KVMBDriveMachineToActuatorValues::Serialize(CArchive& ar)
{
    Version(ar, kVersion);
    Values(ar, m_value);
    m_target.Serialize(ar);
}

void KVMBDriveMachineToFrame::Serialize(CArchive& ar)
{
    Version(ar, kVersion);
    m_target.Serialize(ar);
}

void KVMBDriveMachineToNamedPosition::Serialize(CArchive& ar)
{
    Version(ar, kVersion);
    Values(ar, m_position);
}

void KVMBDriveMachineThroughPath::Serialize(CArchive& ar)
{
    Version(ar, kVersion);
    // The two integers come before both arrays, and loading relies on that order.
    Values(ar, m_value1, m_value2);
    m_frames.Serialize(ar);
    m_values.SerializeObArray(ar);
}

void KVMBMachineParameter::Serialize(CArchive& ar)
{
    Version(ar, kVersion);
    Values(ar, m_value, m_name, m_parameter);
}

void KVMBSetMachineParameter::Serialize(CArchive& ar)
{
    Version(ar, kVersion);
    Values(ar, m_name, m_parameter);
}

void TVQKRobotJointUpdate::Serialize(CArchive& ar)
{
    Version(ar, kVersion);
    Values(ar, m_name);
    m_joints.Serialize(ar);
}
