#pragma once
// The host's commands to a machine process (a robot or another positioning device) and the process's answers:
// motions to actuator values, to a frame, to a named position or through a path; machine parameters; the state of
// the machine now; the machine's transform and working frame. The integers the tables leave unnamed are set by the
// host and the machine; this side only carries them.
#include "qorcore/foundation/QorObArray.h"
#include "qorcore/math/GenVec.h"
#include "qorcore/math/Transform.h"
#include "qorcore/math/TransformArray.h"

#include <QString>

// Where the machine stands in the world and the host's working frame.
class KVMBMachineTransformAndWorkingFrame : public CObject
{
    DECLARE_SERIAL(KVMBMachineTransformAndWorkingFrame)
public:
    static constexpr BYTE kVersion = 0;

    KVMBMachineTransformAndWorkingFrame() = default;
    KVMBMachineTransformAndWorkingFrame(const KVMBMachineTransformAndWorkingFrame& other) = default;
    KVMBMachineTransformAndWorkingFrame& operator=(const KVMBMachineTransformAndWorkingFrame& other) = default;

    void Serialize(CArchive& ar) override;

    // Multiplies the translations of both frames by the factor.
    void Scale(const double& factor);

    QString m_name;
    qint32 m_value = 0;
    Transform m_machineTransform; // machine to world
    Transform m_workingFrame;
};

// The machine's state: its actuator values and where it stands.
class KVMBMachineStatusUpdate : public CObject
{
    DECLARE_SERIAL(KVMBMachineStatusUpdate)
public:
    static constexpr BYTE kVersion = 0;

    KVMBMachineStatusUpdate() = default;
    KVMBMachineStatusUpdate(const KVMBMachineStatusUpdate& other) = default;
    KVMBMachineStatusUpdate& operator=(const KVMBMachineStatusUpdate& other) = default;

    void Serialize(CArchive& ar) override;

    GenVec m_actuatorValues;
    Transform m_frame;
};

// Process to host when a motion ends: success with the state reached, or failure with a default state.
class KVMBDriveMachineCompleted : public CObject
{
    DECLARE_SERIAL(KVMBDriveMachineCompleted)
public:
    static constexpr BYTE kVersion = 0;

    KVMBDriveMachineCompleted() = default;
    explicit KVMBDriveMachineCompleted(const KVMBMachineStatusUpdate& reached) : m_state(reached) {}
    static KVMBDriveMachineCompleted Failed();

    void Serialize(CArchive& ar) override;

    qint32 m_success = 1;
    KVMBMachineStatusUpdate m_state;
};

// The host asks for the state; the process answers with a new object of this class.
class KVMBGetStatusNow : public CObject
{
    DECLARE_SERIAL(KVMBGetStatusNow)
public:
    static constexpr BYTE kVersion = 0;

    KVMBGetStatusNow() = default;
    void Serialize(CArchive& ar) override;

    qint32 m_result = 0; // what the process's state query returned
    KVMBMachineStatusUpdate m_state;
};

class KVMBDriveMachineToActuatorValues : public CObject
{
    DECLARE_SERIAL(KVMBDriveMachineToActuatorValues)
public:
    static constexpr BYTE kVersion = 0;

    KVMBDriveMachineToActuatorValues() = default;
    void Serialize(CArchive& ar) override;

    qint32 m_value = 0;
    GenVec m_target;
};

class KVMBDriveMachineToFrame : public CObject
{
    DECLARE_SERIAL(KVMBDriveMachineToFrame)
public:
    static constexpr BYTE kVersion = 0;

    KVMBDriveMachineToFrame() = default;
    void Serialize(CArchive& ar) override;

    Transform m_target;
};

class KVMBDriveMachineToNamedPosition : public CObject
{
    DECLARE_SERIAL(KVMBDriveMachineToNamedPosition)
public:
    static constexpr BYTE kVersion = 0;

    KVMBDriveMachineToNamedPosition() = default;
    void Serialize(CArchive& ar) override;

    QString m_position;
};

class KVMBDriveMachineThroughPath : public CObject
{
    DECLARE_SERIAL(KVMBDriveMachineThroughPath)
public:
    static constexpr BYTE kVersion = 0;

    KVMBDriveMachineThroughPath() = default;
    void Serialize(CArchive& ar) override;

    qint32 m_value1 = 0;
    qint32 m_value2 = 0;
    TransformArray m_frames;
    QorObArray<GenVec> m_values;
};

// The host asks for a parameter; the process fills the same object and sends it back.
class KVMBMachineParameter : public CObject
{
    DECLARE_SERIAL(KVMBMachineParameter)
public:
    static constexpr BYTE kVersion = 0;

    KVMBMachineParameter() = default;
    KVMBMachineParameter(const KVMBMachineParameter& other) = default;
    KVMBMachineParameter& operator=(const KVMBMachineParameter& other) = default;

    void Serialize(CArchive& ar) override;

    qint32 m_value = 1;
    QString m_name;
    qint64 m_parameter = 0; // carried bit for bit: the machine decides what the eight bytes hold
};

// Answered with a completion result of success or failure.
class KVMBSetMachineParameter : public CObject
{
    DECLARE_SERIAL(KVMBSetMachineParameter)
public:
    static constexpr BYTE kVersion = 0;

    KVMBSetMachineParameter() = default;
    void Serialize(CArchive& ar) override;

    QString m_name;
    qint64 m_parameter = 0; // carried bit for bit
};

// A named set of robot joint values.
class TVQKRobotJointUpdate : public CObject
{
    DECLARE_SERIAL(TVQKRobotJointUpdate)
public:
    static constexpr BYTE kVersion = 0;

    TVQKRobotJointUpdate() = default;
    void Serialize(CArchive& ar) override;

    QString m_name;
    GenVec m_joints;
};
