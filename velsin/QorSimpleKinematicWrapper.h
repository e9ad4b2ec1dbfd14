#pragma once
// Forward and inverse kinematics of one robot model for outside programs: load a model file (".ManipKin"), set
// the tool, read and set joint limits, check joint values, and run the kinematics, with plain value classes so
// that callers need none of the engine's types. Millimetres and degrees throughout.
//
// No operation throws: failures are reported by the results and the message strings.
#include "platform/Arrays.h"
#include "platform/CObject.h"

#include <QString>

#include <memory>

class Manipulator;
class Transform;

class QorSimpleKinematicWrapper : public CObject
{
public:
    // The values of joints 1 to 6.
    class JointSet : public CObject
    {
    public:
        JointSet() = default;
        JointSet(const JointSet& other) : CObject() { *this = other; }
        JointSet& operator=(const JointSet& other);
        double& operator[](int i) { return Values[i]; }
        double operator[](int i) const { return Values[i]; }

        double Values[6] = { 0.0, 0.0, 0.0, 0.0, 0.0, 0.0 };
    };

    // A 4 x 4 homogeneous transform, row by row, translation in the last column. Default: identity.
    class Transformation : public CObject
    {
    public:
        Transformation();
        Transformation(const Transformation& other) : CObject() { *this = other; }
        explicit Transformation(const Transform& transform);
        Transformation& operator=(const Transformation& other);
        Transformation& operator=(const Transform& transform);
        // The engine's form of the same matrix.
        void GetTransform(Transform& transform) const;

        double Matrix[16];
    };

    // A frame as x, y, z (mm) and angles a = Rz, b = Ry, c = Rx (degrees, R = Rz * Ry * Rx).
    class XYZABC : public CObject
    {
    public:
        XYZABC() = default;
        XYZABC(const XYZABC& other) : CObject() { *this = other; }
        XYZABC& operator=(const XYZABC& other);

        double x = 0.0, y = 0.0, z = 0.0, a = 0.0, b = 0.0, c = 0.0;
    };

    // The frames of the model's links, base first and tool last.
    class KinematicFrames : public CValueArray<Transformation>
    {
    public:
        KinematicFrames() = default;
        KinematicFrames(const KinematicFrames& other) : CValueArray<Transformation>() { Copy(other); }
        KinematicFrames& operator=(const KinematicFrames& other);
        void FreeExtra() { m_data.shrink_to_fit(); }
        // The frame as translation and angles; all zeros for an index outside the list.
        XYZABC GetXYZABC(qint64 index) const;
        // Stored as the count and the sixteen values of each frame.
        void Serialize(CArchive& ar) override;
    };

    QorSimpleKinematicWrapper();
    ~QorSimpleKinematicWrapper() override;
    QorSimpleKinematicWrapper(const QorSimpleKinematicWrapper&) = delete;
    QorSimpleKinematicWrapper& operator=(const QorSimpleKinematicWrapper&) = delete;

    // Loads a model file; a file that cannot be read leaves the model in use as it was, and error (when given)
    // receives the reason.
    bool LoadModel(const QString& path, QString* error = nullptr);
    // The tool frame in flange coordinates; false when no model is loaded.
    bool SetToolInFlange(const Transformation& toolInFlange);
    // The first six joints' limits; values of joints the model lacks are left as they were.
    void GetJointLimits(JointSet& minimum, JointSet& maximum) const;
    void SetJointLimits(const JointSet& minimum, const JointSet& maximum);
    // False when a value lies outside its joint's limits; message names the joints.
    bool AreJointValuesWithinLimits(const JointSet& values, QString& message) const;
    // The tool frame in robot base coordinates, gravity deflection included; identity without a model.
    void ForwardKinematics(const JointSet& joints, Transformation& toolInBase);
    // Joint values that put the tool frame on the goal (robot base coordinates), starting from start. On failure
    // result is left as it was and messages explains why.
    bool InverseKinematics(const JointSet& start, const Transformation& goal, JointSet& result, QString& messages);
    // The links' frames of the last kinematics run: each relative to the previous link when relative is true,
    // else in the part frame. The list stays valid until the next call or the wrapper's end.
    const KinematicFrames& GetKinematicFrames(bool relative);

    // The model itself, for callers that link the engine too.
    Manipulator& GetModel() { return *m_model; }

private:
    std::unique_ptr<Manipulator> m_model;
    KinematicFrames m_frames;
};
