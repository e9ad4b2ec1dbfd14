#include "brontal/Manipulator.h"

#include "brontal/ManipCalVariableManager.h"
#include "brontal/ManipulatorInverseKinematicsSystem.h"
#include "brontal/SegmentDH.h"
#include "brontal/Segment6DOF.h"
#include "brontal/SegmentReport.h"
#include "platform/CArchive.h"
#include "qorcore/foundation/NumericHelpers.h"
#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/foundation/QorSerialize.h"
#include "qorcore/foundation/TextFileContainer.h"
#include "qorcore/math/GenVec.h"
#include "qorcore/math/QorMatrix.h"

#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <vector>

IMPLEMENT_SERIAL(Manipulator, CObject, 0)

Manipulator::Manipulator() = default;

Manipulator::Manipulator(const Manipulator& other) : CObject()
{
    *this = other;
}

Manipulator::~Manipulator() = default;

Manipulator& Manipulator::operator=(const Manipulator& other)
{
    if (this == &other)
        return *this;
    CopyChainFrom(other);
    ToolLoad = other.ToolLoad;
    SetSegmentParents();
    Name = other.Name;
    GravityVectorInPart = other.GravityVectorInPart;
    return *this;
}

void Manipulator::CopyChainFrom(const Manipulator& other)
{
    Segments.DeleteAll();
    for (quint64 i = 0; i < other.Segments.GetSize(); ++i) {
        const Segment& source = other.Segments.Get(i);
        std::unique_ptr<CObject> created(source.GetRuntimeClass()->CreateObject());
        auto* copy = dynamic_cast<Segment*>(created.get());
        if (!copy)
            AfxThrowInvalidArgException();
        *copy = source; // the virtual assignment copies the link type's own fields
        created.release();
        Segments.Add(*copy);
    }
}

void Manipulator::ResetResultFrames()
{
    BaseInPart.SetIdentity();
    FlangeInBase.SetIdentity();
    ToolInPart.SetIdentity();
    ToolInBase.SetIdentity();
}

void Manipulator::Clear()
{
    Segments.DeleteAll();
    ResetResultFrames();
    ToolLoad.Clear();
}

void Manipulator::Scale(const double& factor)
{
    for (int i = 0; i < GetSegmentCount(); ++i)
        GetSegment(i).Scale(factor);
    ToolLoad.Scale(factor);
}

Segment6DOF& Manipulator::GetBase() const
{
    if (Segments.GetSize() < 1)
        AfxThrowInvalidArgException();
    auto* base = dynamic_cast<Segment6DOF*>(&Segments.Get(0));
    if (!base)
        AfxThrowInvalidArgException();
    return *base;
}

Segment6DOF& Manipulator::GetTool() const
{
    if (Segments.GetSize() < 1)
        AfxThrowInvalidArgException();
    auto* tool = dynamic_cast<Segment6DOF*>(&Segments.Get(Segments.GetSize() - 1));
    if (!tool)
        AfxThrowInvalidArgException();
    return *tool;
}

Segment& Manipulator::GetFlange() const
{
    if (Segments.GetSize() < 2)
        AfxThrowInvalidArgException();
    return Segments.Get(Segments.GetSize() - 2);
}

void Manipulator::SetSegmentParents()
{
    for (int i = 0; i < GetSegmentCount(); ++i)
        GetSegment(i).SetParent(*this, i);
}

bool Manipulator::HasNonThetaJointVariables() const
{
    for (int i = 0; i < GetSegmentCount(); ++i) {
        const JointVariable& joint = GetSegment(i).JointVar;
        if (joint.IsVariable() && !joint.IsComponentTheta())
            return true;
    }
    return false;
}

bool Manipulator::HasCoupledJointVariables() const
{
    for (int i = 0; i < GetSegmentCount(); ++i)
        if (GetSegment(i).JointVar.useAnotherEncoderAlso)
            return true;
    return false;
}

void Manipulator::ZeroAllOffsets()
{
    for (int i = 0; i < GetSegmentCount(); ++i)
        GetSegment(i).ZeroOffsets();
}

void Manipulator::ZeroBaseOffsets()
{
    if (GetSegmentCount() > 0)
        GetSegment(0).ZeroOffsets();
}

void Manipulator::ZeroManipOffsets()
{
    for (int i = 1; i < GetSegmentCount() - 1; ++i)
        GetSegment(i).ZeroOffsets();
}

void Manipulator::ZeroToolOffsets()
{
    if (GetSegmentCount() > 0)
        GetSegment(GetSegmentCount() - 1).ZeroOffsets();
}

void Manipulator::ZeroBaseTransform()
{
    Segment6DOF& base = GetBase();
    base.ZeroOffsets();
    base.nominalValues.Zero();
}

void Manipulator::ExtractCalibrationVariables(int mode, ManipCalVariableManager& manager)
{
    const int n = GetSegmentCount();
    for (int i = 0; i < n; ++i) {
        const bool baseOrTool = i == 0 || i == n - 1;
        GetSegment(i).ExtractVariables(baseOrTool ? 1 : mode, manager);
    }
}

// ---- Joint values and limits ----

int Manipulator::GetNumJointValues() const
{
    int count = 0;
    for (int i = 1; i < GetSegmentCount() - 1; ++i)
        if (GetSegment(i).JointVar.IsVariable())
            ++count;
    return count;
}

void Manipulator::GetJointValues(GenVec& values) const
{
    values.SetSize(GetNumJointValues(), 0);
    int k = 0;
    for (int i = 1; i < GetSegmentCount() - 1; ++i) {
        const JointVariable& joint = GetSegment(i).JointVar;
        if (joint.IsVariable())
            values[k++] = joint.encoderValue;
    }
}

bool Manipulator::SetJointValues(const GenVec& values)
{
    return SetJointValues(values.values, values.GetSize());
}

bool Manipulator::SetJointValues(const double* values, int count)
{
    int k = 0;
    for (int i = 1; i < GetSegmentCount() - 1; ++i) {
        JointVariable& joint = GetSegment(i).JointVar;
        if (!joint.IsVariable())
            continue;
        if (k >= count)
            return false;
        joint.encoderValue = values[k++];
    }
    return k == count;
}

void Manipulator::GetJointLimits(GenVec& minimum, GenVec& maximum) const
{
    const int count = GetNumJointValues();
    minimum.SetSize(count, 0);
    maximum.SetSize(count, 0);
    int k = 0;
    for (int i = 1; i < GetSegmentCount() - 1; ++i) {
        const JointVariable& joint = GetSegment(i).JointVar;
        if (!joint.IsVariable())
            continue;
        minimum[k] = joint.encoderLimitMin;
        maximum[k] = joint.encoderLimitMax;
        ++k;
    }
}

void Manipulator::SetJointLimits(const GenVec& minimum, const GenVec& maximum)
{
    int k = 0;
    for (int i = 1; i < GetSegmentCount() - 1; ++i) {
        JointVariable& joint = GetSegment(i).JointVar;
        if (!joint.IsVariable())
            continue;
        if (minimum.IsIndexValid(k))
            joint.encoderLimitMin = minimum[k];
        if (maximum.IsIndexValid(k))
            joint.encoderLimitMax = maximum[k];
        ++k;
    }
}

bool Manipulator::AreJointValuesWithinLimits(const GenVec& values, QString& names) const
{
    if (GetSegmentCount() < 3)
        return true;
    bool within = true;
    int k = 0;
    for (int i = 1; i < GetSegmentCount() - 1; ++i) {
        const Segment& segment = GetSegment(i);
        if (!segment.JointVar.IsVariable())
            continue;
        // A joint without a value cannot be said to lie within its limits.
        if (!values.IsIndexValid(k) || !segment.JointVar.IsEncoderValueWithinLimits(values[k])) {
            names += segment.Name + QLatin1Char(' ');
            within = false;
        }
        ++k;
    }
    return within;
}

bool Manipulator::AreJointValuesWithinLimits(QString& names, bool /*unwrap*/)
{
    if (GetSegmentCount() < 3)
        return true;
    bool within = true;
    for (int i = 1; i < GetSegmentCount() - 1; ++i) {
        Segment& segment = GetSegment(i);
        JointVariable& joint = segment.JointVar;
        if (!joint.IsVariable() || joint.IsEncoderValueWithinLimits(joint.encoderValue))
            continue;
        // Whole turns only mean the same pose for a rotary joint; a linear axis moved by 360 mm would not be.
        if (joint.IsComponentAngular()) {
            double w = joint.encoderValue;
            UnwrapAngle180(&w);
            if (joint.IsEncoderValueWithinLimits(w)) {
                joint.encoderValue = w;
                continue;
            }
            double u = joint.encoderValue;
            UnwrapAngle360(&u);
            if (joint.IsEncoderValueWithinLimits(u)) {
                joint.encoderValue = u;
                continue;
            }
        }
        names += segment.Name + QLatin1Char(' ');
        within = false;
    }
    return within;
}

void Manipulator::SetGravityVectorInPart(const Vector& gravity)
{
    GravityVectorInPart = gravity;
    // A direction that is already of unit length to rounding is kept as given: dividing it by its computed length
    // would move its last bits at every load, and a stored model would never read back to the same bytes.
    constexpr double kUnitTolerance = 4.0 * std::numeric_limits<double>::epsilon();
    if (!(std::abs(gravity.Length() - 1.0) <= kUnitTolerance))
        GravityVectorInPart.Normalize();
}

void Manipulator::SetToolLoad(const ManipulatorDeflection& load)
{
    ToolLoad = load;
}

// ---- Gravity loading and deflection ----

namespace {

// The rotation that the link's moment turns it by through its joint's flexibility. Small enough to sit inside the
// loops over the links: most arms have no flexibility, and then this is the whole of the loading step.
inline void DeflectLink(Segment& segment, double scale)
{
    segment.DeflectionRotation.Zero();
    Vector f;
    segment.GetFlexibility(f);
    if (!f.IsZero()) {
        const Vector& m = segment.Moment;
        segment.DeflectionRotation = Vector(f.x * m.x, f.y * m.y, f.z * m.z) / scale;
    }
}

} // namespace

void Manipulator::ComputeLoading()
{
    const int n = GetSegmentCount();
    // Without any mass every moment is zero; the chain below rebuilds the links' frames anyway. Each link's
    // deflection follows from its zero moment in the same pass that looks for a mass: the first mass found sends
    // the step on to the full computation, which rewrites every moment and deflection.
    bool anyMass = ToolLoad.Mass != 0.0;
    for (int i = 1; i < n - 1 && !anyMass; ++i) {
        Segment& segment = GetSegment(i);
        anyMass = segment.JointMass != 0.0 || segment.LinkMass != 0.0;
        if (!anyMass) {
            segment.Moment.Zero();
            DeflectLink(segment, ToolLoad.DeflectionScale);
        }
    }
    if (!anyMass)
        return;

    // The undeflected arm for the current joint values.
    Transform flange;
    for (int i = 1; i < n - 1; ++i) {
        Segment& segment = GetSegment(i);
        segment.DeflectionRotation.Zero();
        segment.ComputeSegmentToPrevious();
        segment.segmentToBase.Multiply(flange, segment.segmentToPrevious);
        flange = segment.segmentToBase;
    }
    const Vector toolCG = flange * ToolLoad.CG;
    // Gravity in the base frame, taken from the base frame of the previous run: this step runs before the chain
    // is rebuilt.
    Vector gravity;
    (!BaseInPart).MultiplyRot(GravityVectorInPart, &gravity);
    gravity.Normalize();

    for (int j = 1; j < n - 1; ++j) {
        Segment& segment = GetSegment(j);
        const Transform toLink = !segment.segmentToBase;
        const Vector cg = toLink * toolCG;
        Vector g;
        toLink.MultiplyRot(gravity, &g);
        Vector moment;
        if (ToolLoad.Mass != 0.0)
            moment = cg ^ (g * ToolLoad.Mass);
        if (segment.LinkMass != 0.0)
            moment += segment.LinkCG ^ (g * segment.LinkMass);
        for (int k = j + 1; k < n - 1; ++k) {
            const Segment& outer = GetSegment(k);
            if (outer.JointMass == 0.0 && outer.LinkMass == 0.0)
                continue;
            const Transform outerInLink = toLink * outer.segmentToBase;
            if (outer.JointMass != 0.0)
                moment += outerInLink.GetTranslation() ^ (g * outer.JointMass);
            if (outer.LinkMass != 0.0)
                moment += (outerInLink * outer.LinkCG) ^ (g * outer.LinkMass);
        }
        segment.Moment = moment * 0.001;
    }
    ComputeDeflection();
}

void Manipulator::ComputeDeflection()
{
    const int n = GetSegmentCount();
    if (n < 3)
        return;
    for (int i = 1; i < n - 1; ++i)
        DeflectLink(GetSegment(i), ToolLoad.DeflectionScale);
}

// ---- Forward kinematics and the Jacobian ----

void Manipulator::ForwardKinematics()
{
    const int n = GetSegmentCount();
    if (n < 2)
        return;
    // The loading step ends with the deflection its moments cause.
    ComputeLoading();

    // Every link's own frame first: their sines and cosines do not wait on the products of the chain below.
    for (int i = 0; i < n; ++i) {
        Segment& segment = GetSegment(i);
        segment.ComputeSegmentToPrevious();
        if (!segment.DeflectionRotation.IsZero()) {
            const Vector& r = segment.DeflectionRotation;
            segment.segmentToPrevious = segment.segmentToPrevious * Transform(r.x, r.y, r.z);
        }
    }

    // Built once: the base chain starts from it on every run.
    static const Transform identity;
    Segment& first = GetSegment(0);
    first.segmentToPart = m_baseInPart.Get(first.segmentToPrevious);
    const Transform* base = &identity;
    const Transform* part = &first.segmentToPart;
    // The two chains are independent products of the same link frames, each in its own order so that every frame
    // is the one the chain alone would give; built side by side they share the divider, and cost no more than one
    // chain built alone, also when the base is the identity. In blocks, so that the frame lists stay on the stack.
    constexpr int kBlock = 16;
    const Transform* links[kBlock];
    Transform* inBase[kBlock];
    Transform* inPart[kBlock];
    for (int i = 1; i < n; i += kBlock) {
        const int count = std::min(kBlock, n - i);
        for (int k = 0; k < count; ++k) {
            Segment& segment = GetSegment(i + k);
            links[k] = &segment.segmentToPrevious;
            inBase[k] = &segment.segmentToBase;
            inPart[k] = &segment.segmentToPart;
        }
        Transform::MultiplyNormalizedChains(*base, *part, links, inBase, inPart, count);
        base = inBase[count - 1];
        part = inPart[count - 1];
    }
    FlangeInBase = GetSegment(n - 2).segmentToBase;
    ToolInPart = GetSegment(n - 1).segmentToPart;
    ToolInBase = GetSegment(n - 1).segmentToBase;
    BaseInPart = first.segmentToPart;
}

void Manipulator::ForwardKinematicsWithFlangeOffset(const Transform& flangeOffset)
{
    const int n = GetSegmentCount();
    if (n < 3)
        return;
    ForwardKinematics();
    Segment& flange = GetSegment(n - 2);
    flange.segmentToPrevious = flange.segmentToPrevious * flangeOffset;
    flange.segmentToPrevious.Normalize();

    const Segment& before = GetSegment(n - 3);
    Transform part = before.segmentToPart;
    // The base link's own segmentToBase is never set: the arm starts from the identity.
    Transform base = n - 3 == 0 ? Transform() : before.segmentToBase;
    for (int i = n - 2; i < n; ++i) {
        Segment& segment = GetSegment(i);
        segment.segmentToPart.Multiply(part, segment.segmentToPrevious);
        segment.segmentToPart.Normalize();
        part = segment.segmentToPart;
        segment.segmentToBase.Multiply(base, segment.segmentToPrevious);
        segment.segmentToBase.Normalize();
        base = segment.segmentToBase;
    }
    FlangeInBase = GetSegment(n - 2).segmentToBase;
    ToolInPart = GetSegment(n - 1).segmentToPart;
    ToolInBase = GetSegment(n - 1).segmentToBase;
}

void Manipulator::GetJacobianInBase(double* const* rows) const
{
    const int n = GetSegmentCount();
    if (n < 3)
        return;
    const Vector p = GetSegment(n - 1).segmentToBase.GetTranslation();
    int column = 0;
    for (int k = 1; k < n - 1; ++k) {
        const Segment& segment = GetSegment(k);
        if (!segment.JointVar.IsVariable())
            continue;
        const double s = segment.JointVar.IsEncoderMinus() ? -1.0 : 1.0;
        const Transform& frame = segment.segmentToBase;
        const Vector c0 = frame.GetXAxis();
        const Vector c1 = frame.GetYAxis();
        const Vector c2 = frame.GetZAxis();
        // The tool point in the link's frame: R^T (p - t), without building the inverse frame.
        const Vector r = p - frame.GetTranslation();
        const Vector q(c0.Dot(r), c1.Dot(r), 0.0);
        // Velocity of the tool point per degree about the link's Z axis, and that axis itself.
        const Vector v = (c1 * q.x - c0 * q.y) * (DTR * s);
        rows[0][column] = v.x;
        rows[1][column] = v.y;
        rows[2][column] = v.z;
        rows[3][column] = c2.x * s;
        rows[4][column] = c2.y * s;
        rows[5][column] = c2.z * s;
        ++column;
    }
}

void Manipulator::GetJacobianInBase(QorMatrix& jacobian) const
{
    const int joints = GetNumJointValues();
    jacobian.SetSize(6, joints);
    if (joints == 0 || jacobian.GetRows() != 6)
        return;
    double* rows[6];
    for (int r = 0; r < 6; ++r)
        rows[r] = jacobian[r];
    GetJacobianInBase(rows);
}

void Manipulator::ApplyOrientationWeightToJacobian(QorMatrix& jacobian, const double& weight) const
{
    for (int r = 3; r < jacobian.GetRows(); ++r)
        for (int c = 0; c < jacobian.GetColumns(); ++c)
            jacobian[r][c] *= weight;
}

// ---- Model files and the default model ----

void Manipulator::AddBaseAndTool()
{
    auto base = std::make_unique<Segment6DOF>();
    base->Name = QStringLiteral("[ Base ]");
    Segments.InsertAt(0, *base.release());
    auto tool = std::make_unique<Segment6DOF>();
    tool->Name = QStringLiteral("[ Tool ]");
    Segments.Add(std::move(tool));
    SetSegmentParents();
}

void Manipulator::RemoveBaseAndTool()
{
    if (Segments.GetSize() <= 2)
        return;
    Segments.DeleteAndRemoveAt(Segments.GetSize() - 1);
    Segments.DeleteAndRemoveAt(0);
    SetSegmentParents();
}

void Manipulator::BuildDefault()
{
    struct Link
    {
        const char* name;
        double alpha, a, d, theta;
    };
    static const Link links[] = {
        { "Waist", 0, 0, 0, 0 },      { "Shoulder", 90, 185, 0, 110 }, { "Elbow", 0, 951, 0, 0 },
        { "Roll", 90, 218, 1908, 0 }, { "Pitch", 90, 0, 0, 0 },        { "Yaw", 90, 0, 0, 0 },
    };
    Segments.DeleteAll();
    Name = QStringLiteral("ABB IRB6400 M98");
    for (const Link& link : links) {
        SegmentDH prepared;
        prepared.Name = QString::fromLatin1(link.name);
        prepared.JointVar.SetComponentToTheta();
        prepared.nominalValues.Alpha = link.alpha;
        prepared.nominalValues.A = link.a;
        prepared.nominalValues.D = link.d;
        prepared.nominalValues.Theta = link.theta;
        std::unique_ptr<CObject> created(RUNTIME_CLASS(SegmentDH)->CreateObject());
        auto* segment = static_cast<SegmentDH*>(created.release());
        *static_cast<Segment*>(segment) = prepared;
        Segments.Add(*segment);
    }
    AddBaseAndTool();
}

bool Manipulator::LoadManipulator(const QString& path, QString* error)
{
    auto fail = [&](const QString& reason) {
        if (error)
            *error = reason;
        return false;
    };
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return fail(QorFormat(QorLang[QStringLiteral("Unable to open model file %s: %s")], path, file.errorString()));

    // Read into a scratch model so that a bad file leaves the model in use as it was.
    Manipulator loaded;
    try {
        CArchive ar(&file, CArchive::load, path);
        loaded.Serialize(ar);
    } catch (const CException& e) {
        QString text;
        if (!e.GetErrorMessage(text))
            text = QString::fromLatin1(e.ClassName());
        return fail(QorFormat(QorLang[QStringLiteral("Unable to read model file %s: %s")], path, text));
    }

    Clear();
    Segments.Append(loaded.Segments);
    loaded.Segments.RemoveAllWithoutDeleting();
    ToolLoad = loaded.ToolLoad;
    GravityVectorInPart = loaded.GravityVectorInPart;
    AddBaseAndTool();
    Name = QFileInfo(path).completeBaseName();
    if (error)
        error->clear();
    return true;
}

bool Manipulator::SaveManipulator(const QString& path)
{
    const QString previousName = Name;
    Name = QFileInfo(path).completeBaseName();
    Manipulator copy(*this);
    copy.RemoveBaseAndTool();
    if (QorSerialize::WriteUsingSerialize(path, copy) == 1)
        return true;
    Name = previousName;
    return false;
}

void Manipulator::Serialize(CArchive& ar)
{
    if (ar.IsStoring()) {
        ar << BYTE(1);
        ToolLoad.Serialize(ar);
        ar.WriteCount(Segments.GetSize());
        for (const CObject* segment : Segments)
            ar.WriteObject(segment);
        return;
    }

    BYTE version = 0;
    ar >> version;
    ManipulatorDeflection load = ToolLoad;
    if (version != 0)
        load.Serialize(ar);
    // Every element needs at least a two-byte tag.
    const quint64 count = ar.ReadCount(2);
    std::vector<std::unique_ptr<Segment>> chain;
    for (quint64 i = 0; i < count; ++i) {
        // Only classes derived from Segment are accepted, and a back reference (the same link twice) is refused.
        std::unique_ptr<Segment> segment = ar.ReadOwned<Segment>();
        if (!segment)
            ar.Fail(CArchiveException::badClass);
        chain.push_back(std::move(segment));
    }
    Segments.DeleteAll();
    for (auto& segment : chain)
        Segments.Add(std::move(segment));
    ToolLoad = load;
    SetSegmentParents();
}

void Manipulator::CreateReport(TextFileContainer& report)
{
    const int n = GetSegmentCount();
    if (n < 1)
        return;
    GetSegment(0).CreateReport(report, true);
    bool headerDone = false;
    for (int i = 1; i < n - 1; ++i) {
        Segment& segment = GetSegment(i);
        report.AddBlankLine();
        const bool isDH = dynamic_cast<SegmentDH*>(&segment) != nullptr;
        segment.CreateReport(report, isDH && !headerDone);
        if (isDH)
            headerDone = true;
    }
    if (n > 1) {
        report.AddBlankLine();
        GetSegment(n - 1).CreateReport(report, false);
    }
    report.AddBlankLine();
    CStringArray cells;
    cells.Add(QStringLiteral("Tool Mass Kg"));
    cells.Add(QorFormat(QStringLiteral("%f"), ToolLoad.Mass));
    cells.Add(QString());
    cells.Add(QStringLiteral("Tool CG in Flange"));
    ToolLoad.CG.GetAsStrings(cells, false);
    AddReportRow(report, cells);
    report.AddBlankLine();
}
