#pragma once
// The serial robot model: an owned chain of links from the base frame ("[ Base ]", link 0) through the arm links
// to the tool frame ("[ Tool ]", the last link; the flange is the link before it), the tool load, the direction
// of gravity, and the frames that forward kinematics produces. Lengths in millimetres, angles in degrees.
//
// The joints of the model are the arm links whose joint variable is a joint (JointVariable::IsVariable); joint
// vectors, limits and Jacobian columns list them in chain order. The base and tool links never count as joints.
#include "brontal/LinkFrameCache.h"
#include "brontal/ManipulatorDeflection.h"
#include "brontal/Segment.h"
#include "platform/Arrays.h"
#include "platform/CObject.h"
#include "qorcore/foundation/QorObArray.h"
#include "qorcore/math/Transform.h"
#include "qorcore/math/Vector.h"

#include <QString>

#include <memory>

class GenVec;
class QorMatrix;
class Segment6DOF;
class ManipCalVariableManager;
class ManipulatorInverseKinematicsSystem;
class ManipulatorInverseSolverParameters;
class TextFileContainer;

class Manipulator : public CObject
{
    DECLARE_SERIAL(Manipulator)

public:
    Manipulator();
    Manipulator(const Manipulator& other);
    ~Manipulator() override;
    // Rebuilds the chain from copies of the other's links (same classes), then copies the tool load's mass and
    // centre of gravity, the name and the gravity direction. The result frames are not copied.
    Manipulator& operator=(const Manipulator& other);

    // Deletes every link and resets the result frames and the tool load; the name and gravity stay.
    void Clear();
    // Scales every link and the tool's centre of gravity (25.4 turns an inch model into millimetres).
    void Scale(const double& factor);

    // Chain access. GetBase, GetTool and GetFlange raise the invalid-argument exception when the link is missing.
    int GetSegmentCount() const { return int(Segments.GetSize()); }
    Segment& GetSegment(int index) const { return Segments.Get(quint64(index)); }
    Segment6DOF& GetBase() const;
    Segment6DOF& GetTool() const;
    Segment& GetFlange() const;
    // Every link's owner is this model, its index its position, and its joint's parent the link itself.
    void SetSegmentParents();
    bool HasNonThetaJointVariables() const;
    bool HasCoupledJointVariables() const;

    // Offsets.
    void ZeroAllOffsets();
    void ZeroBaseOffsets();
    void ZeroManipOffsets();
    void ZeroToolOffsets();
    // Zero base offsets and a zero nominal: the base frame becomes the identity.
    void ZeroBaseTransform();
    // Base and tool register with mode 1 ("Full"), the arm links with the given mode, in chain order.
    void ExtractCalibrationVariables(int mode, ManipCalVariableManager& manager);

    // Joint values and limits.
    int GetNumJointValues() const;
    void GetJointValues(GenVec& values) const;
    // True only when the vector holds exactly one value per joint; otherwise as many joints as possible are set.
    bool SetJointValues(const GenVec& values);
    // The same from count values in an array.
    bool SetJointValues(const double* values, int count);
    void GetJointLimits(GenVec& minimum, GenVec& maximum) const;
    // Each joint takes the limit only where the vector has a value for it.
    void SetJointLimits(const GenVec& minimum, const GenVec& maximum);
    // Checks the given values against the limits (inclusive); the names of the links outside are appended to
    // names, each followed by a blank. A joint for which the vector holds no value counts as outside.
    bool AreJointValuesWithinLimits(const GenVec& values, QString& names) const;
    // Checks the model's own joint values. An angular joint outside its limits is moved by whole turns into them
    // when that is possible; a linear joint is never moved. The bool argument has no effect.
    bool AreJointValuesWithinLimits(QString& names, bool unwrap = true);

    // Gravity and load.
    // Normalised unless already of unit length to rounding, which is kept bit for bit.
    void SetGravityVectorInPart(const Vector& gravity);
    Vector GetGravityVectorInPart() const { return GravityVectorInPart; }
    // Mass and centre of gravity; the deflection scale stays.
    void SetToolLoad(const ManipulatorDeflection& load);

    // Kinematics.
    // Gravity loading, deflection, then the chain: fills every link's frames and the four result frames.
    void ForwardKinematics();
    // Forward kinematics with an extra transform after the flange (chains of at least three links).
    void ForwardKinematicsWithFlangeOffset(const Transform& flangeOffset);
    // The 6 x joints Jacobian of the tool point in the base frame from the last forward kinematics: rows 0-2 mm
    // per degree, rows 3-5 the joint axes. Valid for joints that turn their link about its own Z axis.
    void GetJacobianInBase(QorMatrix& jacobian) const;
    // Writes the same Jacobian into caller-provided rows (6 rows of at least GetNumJointValues() doubles).
    void GetJacobianInBase(double* const* rows) const;
    void ApplyOrientationWeightToJacobian(QorMatrix& jacobian, const double& weight) const;
    // Joint values that put ToolInBase on the goal; see ManipulatorInverseKinematicsSystem. On failure the joints
    // are back at their start values (with forward kinematics run) and messages explains why.
    bool InverseKinematics(const Transform& goal, ManipulatorInverseSolverParameters& settings,
                           CStringArray& messages);

    // Model files (".ManipKin"): the stored form of the model without its base and tool links.
    // A file that cannot be read leaves the model as it was; error (when given) receives the reason.
    bool LoadManipulator(const QString& path, QString* error = nullptr);
    bool SaveManipulator(const QString& path);
    // The six-axis default model between an identity base and tool; the tool load and gravity stay.
    void BuildDefault();

    void CreateReport(TextFileContainer& report);

    // Loading refuses anything but a non-null, distinct Segment per element and leaves the model unchanged on
    // any failure.
    void Serialize(CArchive& ar) override;

    QorObArray<Segment> Segments;
    ManipulatorDeflection ToolLoad;
    QString Name;
    Transform BaseInPart;
    Transform FlangeInBase;
    Transform ToolInPart;
    Transform ToolInBase;
    Vector GravityVectorInPart { 0.0, 0.0, -1.0 };

private:
    void CopyChainFrom(const Manipulator& other);
    void AddBaseAndTool();
    void RemoveBaseAndTool();
    void ComputeLoading();
    void ComputeDeflection();
    void ResetResultFrames();

    // The base link's frame in the part, normalised once while the base stays.
    LinkFrameCache::NormalizedFrame m_baseInPart;
    // The inverse solver with its work arrays, kept from one solve to the next; never copied with the model.
    std::unique_ptr<ManipulatorInverseKinematicsSystem> m_inverseSolver;
};
