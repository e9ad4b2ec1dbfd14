/*
 * Puts a plain, exception-free face on the kinematic engine. Calls copy the caller's joint sets
 * and matrices into engine types, run the model inside guarded, and copy the answers back. One
 * model is shared by all calls, so joint values, tool and limits set by one call stay for the
 * next, and the link frames are those of the last kinematics run. A model has to be loaded before
 * the other operations give useful results.
 */
#include "velsin/QorSimpleKinematicWrapper.h"

#include "brontal/Manipulator.h"
#include "brontal/ManipulatorInverseSolverParameters.h"
#include "brontal/Segment6DOF.h"
#include "platform/CArchive.h"
#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/foundation/StringHelper.h"
#include "qorcore/math/GenVec.h"
#include "qorcore/math/Transform.h"

#include <algorithm>
#include <exception>

namespace {
// Outside programs must never see an exception of the engine; what goes wrong is reported by the results.
template <class F, class R>
R guarded(F&& f, R onFailure)
{
    // The function's result must convert to the type of onFailure. Changes it made before throwing
    // are not undone, so callers set their outputs with that in mind.
    try {
        return f();
    } catch (...) {
        return onFailure;
    }
}

// Gives six values whatever the number of joints in the model; a sixth value for a five-joint
// model has no joint to act on.
GenVec toVector(const QorSimpleKinematicWrapper::JointSet& joints)
{
    GenVec values(6, 1);
    for (int i = 0; i < 6; ++i)
        values[i] = joints[i];
    return values;
}
} // namespace

// ---- value classes ----

QorSimpleKinematicWrapper::JointSet& QorSimpleKinematicWrapper::JointSet::operator=(const JointSet& other)
{
    std::copy(std::begin(other.Values), std::end(other.Values), std::begin(Values));
    return *this;
}

// Matrix has no initial values of its own; assigning the engine's default transform fills it with
// the identity.
QorSimpleKinematicWrapper::Transformation::Transformation()
{
    *this = Transform();
}

QorSimpleKinematicWrapper::Transformation::Transformation(const Transform& transform) : CObject()
{
    *this = transform;
}

QorSimpleKinematicWrapper::Transformation&
QorSimpleKinematicWrapper::Transformation::operator=(const Transformation& other)
{
    std::copy(std::begin(other.Matrix), std::end(other.Matrix), std::begin(Matrix));
    return *this;
}

QorSimpleKinematicWrapper::Transformation&
QorSimpleKinematicWrapper::Transformation::operator=(const Transform& transform)
{
    // Element (r, c) goes to index r * 4 + c, so the translation lands in 3, 7 and 11: z, at row 2
    // and column 3, is 2 * 4 + 3 = 11.
    double m[4][4];
    transform.Get(m);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            Matrix[r * 4 + c] = m[r][c];
    return *this;
}

void QorSimpleKinematicWrapper::Transformation::GetTransform(Transform& transform) const
{
    double m[4][4];
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m[r][c] = Matrix[r * 4 + c];
    transform.Set(m);
}

QorSimpleKinematicWrapper::XYZABC& QorSimpleKinematicWrapper::XYZABC::operator=(const XYZABC& other)
{
    x = other.x;
    y = other.y;
    z = other.z;
    a = other.a;
    b = other.b;
    c = other.c;
    return *this;
}

QorSimpleKinematicWrapper::KinematicFrames&
QorSimpleKinematicWrapper::KinematicFrames::operator=(const KinematicFrames& other)
{
    Copy(other);
    return *this;
}

QorSimpleKinematicWrapper::XYZABC QorSimpleKinematicWrapper::KinematicFrames::GetXYZABC(qint64 index) const
{
    XYZABC result;
    // Tested while the index is still signed; after the cast to size_t, -1 would be a huge number.
    if (index < 0 || index >= GetSize())
        return result;
    Transform frame;
    m_data[size_t(index)].GetTransform(frame);
    Vector t, r;
    frame.GetTranslationRotation(t, r);
    result.x = t.x;
    result.y = t.y;
    result.z = t.z;
    // The angles are named in the opposite order to the axes: a is about z and c about x.
    result.a = r.z;
    result.b = r.y;
    result.c = r.x;
    return result;
}

void QorSimpleKinematicWrapper::KinematicFrames::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        // Each frame takes 16 * 8 = 128 bytes after the count. Loading must read the values in
        // this same order.
        ar.WriteCount(quint64(m_data.size()));
        for (const Transformation& frame : m_data)
            for (double v : frame.Matrix)
                ar << v;
        return;
    }
    const quint64 count = ar.ReadCount(16 * sizeof(double));
    // Frames are gathered in a local list and swapped in at the end, so an archive that ends early
    // throws and leaves the present frames untouched.
    std::vector<Transformation> frames;
    // The declared count is not believed outright: the reservation is limited, and beyond it the
    // list grows only as frames are really read.
    frames.reserve(CArchive::ReserveAhead(count, sizeof(Transformation)));
    for (quint64 i = 0; i < count; ++i) {
        Transformation frame;
        for (double& v : frame.Matrix)
            ar >> v;
        frames.push_back(frame);
    }
    m_data.swap(frames);
}

// ---- the wrapper ----

QorSimpleKinematicWrapper::QorSimpleKinematicWrapper() : m_model(std::make_unique<Manipulator>()) {}

// Defined here, where Manipulator is a complete type; the header only declares it, and unique_ptr
// needs the full type to delete it.
QorSimpleKinematicWrapper::~QorSimpleKinematicWrapper() = default;

bool QorSimpleKinematicWrapper::LoadModel(const QString& path, QString* error)
{
    return guarded([&] { return m_model->LoadManipulator(path, error); }, false);
}

bool QorSimpleKinematicWrapper::SetToolInFlange(const Transformation& toolInFlange)
{
    return guarded(
        [&] {
            // A usable model has at least a base, one link and a tool, so this test must come
            // before GetTool.
            if (m_model->GetSegmentCount() < 3)
                return false;
            Transform tool;
            toolInFlange.GetTransform(tool);
            Segment6DOF& segment = m_model->GetTool();
            segment.SetNominalTransform(tool);
            // Offsets left from the earlier tool would be added to the new nominal frame, so the
            // tool would not be where the caller put it.
            segment.ZeroOffsets();
            return true;
        },
        false);
}

void QorSimpleKinematicWrapper::GetJointLimits(JointSet& minimum, JointSet& maximum) const
{
    // The result is ignored; the function returns a value only because guarded has to return one.
    guarded(
        [&] {
            GenVec low, high;
            m_model->GetJointLimits(low, high);
            // Stops at the smaller of six and the model's joint count: with five joints, index 5
            // keeps the caller's value.
            for (int i = 0; i < 6 && i < low.GetSize(); ++i) {
                minimum[i] = low[i];
                maximum[i] = high[i];
            }
            return true;
        },
        false);
}

void QorSimpleKinematicWrapper::SetJointLimits(const JointSet& minimum, const JointSet& maximum)
{
    guarded(
        [&] {
            m_model->SetJointLimits(toVector(minimum), toVector(maximum));
            return true;
        },
        false);
}

bool QorSimpleKinematicWrapper::AreJointValuesWithinLimits(const JointSet& values, QString& message) const
{
    return guarded([&] { return m_model->AreJointValuesWithinLimits(toVector(values), message); }, false);
}

void QorSimpleKinematicWrapper::ForwardKinematics(const JointSet& joints, Transformation& toolInBase)
{
    // Set first, so that a failure leaves the identity and not the caller's old matrix.
    toolInBase = Transform();
    guarded(
        [&] {
            m_model->SetJointValues(toVector(joints));
            m_model->ForwardKinematics();
            toolInBase = m_model->ToolInBase;
            return true;
        },
        false);
}

bool QorSimpleKinematicWrapper::InverseKinematics(const JointSet& start, const Transformation& goal, JointSet& result,
                                                  QString& messages)
{
    // Kept outside the guarded function, so that lines collected before an exception still reach
    // the caller.
    CStringArray lines;
    const bool solved = guarded(
        [&] {
            if (m_model->GetNumJointValues() == 0) {
                lines.Add(QorLang[QStringLiteral("No robot model with joints is loaded.")]);
                return false;
            }
            // The solver starts from the joint values held by the model. A run therefore also
            // changes the state that later calls see.
            m_model->SetJointValues(toVector(start));
            Transform target;
            goal.GetTransform(target);
            ManipulatorInverseSolverParameters settings;
            // Lengths are in millimetres here, so the solver's settings are scaled by 25.4, the
            // millimetres in an inch.
            settings.Scale(25.4);
            if (!m_model->InverseKinematics(target, settings, lines))
                return false;
            // Reached only after success, which is what keeps result unchanged when no solution is
            // found.
            GenVec solution;
            m_model->GetJointValues(solution);
            for (int i = 0; i < 6 && i < solution.GetSize(); ++i)
                result[i] = solution[i];
            return true;
        },
        false);
    messages.clear();
    StringHelper::ArrayToMultiLineString(lines, messages);
    return solved;
}

const QorSimpleKinematicWrapper::KinematicFrames& QorSimpleKinematicWrapper::GetKinematicFrames(bool relative)
{
    // The same list is filled anew by each call, so a reference from an earlier call shows the new
    // frames. It is cleared before the loop, and a model without segments gives an empty list.
    m_frames.RemoveAll();
    guarded(
        [&] {
            for (int i = 0; i < m_model->GetSegmentCount(); ++i) {
                const Segment& segment = m_model->GetSegment(i);
                m_frames.Add(Transformation(relative ? segment.segmentToPrevious : segment.segmentToPart));
            }
            return true;
        },
        false);
    return m_frames;
}
