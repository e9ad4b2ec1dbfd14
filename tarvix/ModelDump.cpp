/*
 * Writes a calibration out as readable text in titled sections, reading it through const
 * references and changing nothing. The section writers format a line with QString::asprintf and
 * hand it to Put, which encodes it and appends it at the device's current position, so the order
 * of the calls is the order of the report. Links are printed in one of two layouts picked by their
 * run-time type, followed by the frames that both kinds share. Labels are padded by hand to put
 * the colons in one column, so a new label has to be padded to the width its section uses.
 */
#include "tarvix/ModelDump.h"

#include "brontal/ManipulatorInverseSolverParameters.h"
#include "brontal/Segment6DOF.h"
#include "brontal/SegmentDH.h"
#include "tarvix/ZKCalibration.h"

namespace {

// Both rules end in a newline, so a caller writes them directly and starts its next line without
// adding one.
constexpr const char* kBanner = "******************************************************\n";
constexpr const char* kSeparator = "-------------------------------------------------\n";

// Numbers are formatted in the C locale whatever the user's locale; characters a name holds outside the local
// 8-bit code page are converted by it.
void Put(QIODevice& file, const QString& text)
{
    // The bytes go out exactly as given: no newline is added, so the caller's text has to end with
    // its own.
    file.write(text.toLocal8Bit());
}

// The title must carry its own line end, otherwise the closing rule would run on behind it on the
// same line.
void Title(QIODevice& file, const QString& title)
{
    file.write(kBanner);
    Put(file, title);
    file.write(kBanner);
}

// Formats a frame as one line, with the position first and the rotation in A, B, C order. A is the
// angle about z, B about y and C about x, so the vector is printed backwards: a rotation of x =
// 10, y = 20, z = 30 comes out as ABC[30.000, 20.000, 10.000].
QString Frame(const char* label, const Transform& frame)
{
    const Vector t = frame.GetTranslation();
    const Vector r = frame.GetRotation();
    return QString::asprintf("%sXYZ[%0.3lf, %0.3lf, %0.3lf], ABC[%0.3lf, %0.3lf, %0.3lf]\n", label, t.x, t.y, t.z, r.z,
                             r.y, r.x);
}

// Writes the joint part that both link layouts end with, spread over two lines; the second has an
// empty label of the same width to keep its colon aligned. Keeping it here makes the joint fields
// read alike for either kind of link.
void DumpJointLines(QIODevice& file, const JointVariable& joint)
{
    Put(file, QString::asprintf("jointVar         : shiftValue = %0.6lf, encoderIsMinus = %d, useAnotherEncoderAlso = "
                                "%d, anotherEncoderIsMinus = %d\n",
                                joint.shiftValue, joint.encoderIsMinus, joint.useAnotherEncoderAlso,
                                joint.anotherEncoderIsMinus));
    Put(file, QString::asprintf("                 : anotherEncoderIndexOffset = %d, useEncoder = %d, encoderLimitMin = "
                                "%0.6lf, encoderLimitMax = %0.6lf\n",
                                joint.anotherEncoderIndexOffset, joint.useEncoder, joint.encoderLimitMin,
                                joint.encoderLimitMax));
}

// Unlike Frame, this prints the rotation as rx, ry, rz in storage order and with six decimals,
// because these are the model's parameters and not a controller pose. A correction of 0.0004 would
// vanish with three decimals.
QString SixDOFValues(const char* label, const SixDOFVector& v)
{
    return QString::asprintf("%sx = %0.6lf, y = %0.6lf, z = %0.6lf, rx = %0.6lf, ry = %0.6lf, rz = %0.6lf\n", label,
                             v.Translation.x, v.Translation.y, v.Translation.z, v.Rotation.x, v.Rotation.y,
                             v.Rotation.z);
}

// Prints a set of flags in the same component order as SixDOFValues, so that a flag can be read
// against the value it belongs to.
QString SixDOFFlagLine(const char* label, const SixDOFFlags& f)
{
    return QString::asprintf("%sx = %d, y = %d, z = %d, rx = %d, ry = %d, rz = %d\n", label, f.X, f.Y, f.Z, f.Rx, f.Ry,
                             f.Rz);
}

void DumpManipulatorSegment6DOF(QIODevice& file, const Segment6DOF& segment)
{
    Put(file, QStringLiteral("segmentType      : Segment6DOF\n"));
    // The component code is printed as stored here, whereas a Denavit-Hartenberg link has its code
    // renumbered first.
    Put(file, QString::asprintf("componentType    : %d\n", segment.JointVar.componentType));
    Put(file, SixDOFValues("nominalValues    : ", segment.nominalValues));
    Put(file, SixDOFValues("offsetValues     : ", segment.offsetValues));
    Put(file, SixDOFFlagLine("fullCalFlags     : ", segment.fullCalFlags));
    Put(file, SixDOFFlagLine("driftCalFlags    : ", segment.driftCalFlags));
    Put(file, SixDOFFlagLine("customCalFlags   : ", segment.customCalFlags));
    DumpJointLines(file, segment.JointVar);
}

// Covers seven parameters: the four Denavit-Hartenberg ones and three flexibility components,
// shown as fx, fy and fz. DHFlagLine keeps the same order.
QString DHValues(const char* label, const DHVector& v)
{
    return QString::asprintf("%salpha = %0.6lf, a = %0.6lf, d = %0.6lf, theta = %0.6lf, fx = %0.6lf, fy = %0.6lf, "
                             "fz = %0.6lf\n",
                             label, v.Alpha, v.A, v.D, v.Theta, v.Flexibility.x, v.Flexibility.y, v.Flexibility.z);
}

QString DHFlagLine(const char* label, const DHFlags& f)
{
    // The explicit int conversions give the variadic call exactly the type that %d expects,
    // whatever type the flags are stored in.
    return QString::asprintf("%salpha = %d, a = %d, d = %d, theta = %d, fx = %d, fy = %d, fz = %d\n", label,
                             int(f.Alpha), int(f.A), int(f.D), int(f.Theta), int(f.Fx), int(f.Fy), int(f.Fz));
}

void DumpManipulatorSegmentDH(QIODevice& file, const SegmentDH& segment)
{
    // Denavit-Hartenberg components are numbered after the six of a six-degree-of-freedom link; the dump shows
    // them counted from 1.
    const int code = segment.JointVar.componentType;
    Put(file, QStringLiteral("segmentType      : SegmentDH\n"));
    // Code 7 is shown as 1 and code 8 as 2. Zero is kept apart, since subtracting six from it
    // would print -6.
    Put(file, QString::asprintf("componentType    : %d\n", code == 0 ? 0 : code - 6));
    Put(file, DHValues("nominalValues    : ", segment.nominalValues));
    Put(file, DHValues("offsetValues     : ", segment.offsetValues));
    Put(file, DHFlagLine("fullCalFlags     : ", segment.fullCalFlags));
    Put(file, DHFlagLine("driftCalFlags    : ", segment.driftCalFlags));
    Put(file, DHFlagLine("customCalFlags   : ", segment.customCalFlags));
    DumpJointLines(file, segment.JointVar);
}

} // namespace

// Lists one line per link in model order. A variable joint shows its lower and upper encoder
// limit; a link that does not move keeps its line with nothing after the colon, so the list still
// shows the whole chain.
void ModelDump::DumpJointLimits(QIODevice& file, const ZKCalibration& cal)
{
    const Manipulator& model = cal.Model();
    // asprintf reads a %s argument as UTF-8, which is why names pass through qUtf8Printable. The
    // temporary buffer lives until the end of the full expression, long enough for the formatting.
    Title(file, QString::asprintf("%s Joint limits\n", qUtf8Printable(model.Name)));
    for (int i = 0; i < model.GetSegmentCount(); ++i) {
        const Segment& segment = model.GetSegment(i);
        const JointVariable& joint = segment.JointVar;
        if (joint.IsVariable())
            Put(file, QString::asprintf("%-17s: %8.3lf, %8.3lf\n", qUtf8Printable(segment.Name), joint.encoderLimitMin,
                                        joint.encoderLimitMax));
        else
            Put(file, QString::asprintf("%-17s:\n", qUtf8Printable(segment.Name)));
    }
    file.write(kBanner);
}

// Writes the tool load and the gravity direction that belong to the model's deflection
// calculation. The gravity vector is asked of the model, expressed in the part frame, and not read
// from a stored field.
void ModelDump::DumpManipulatorDeflectionData(QIODevice& file, const ZKCalibration& cal)
{
    const Manipulator& model = cal.Model();
    const Vector& cg = model.ToolLoad.CG;
    const Vector gravity = model.GetGravityVectorInPart();
    Title(file, QStringLiteral("Deflection data\n"));
    Put(file, QString::asprintf("Tool mass(kg)    : %0.3lf\n", model.ToolLoad.Mass));
    Put(file, QString::asprintf("Tool CM          : XYZ[%0.3lf, %0.3lf, %0.3lf]\n", cg.x, cg.y, cg.z));
    Put(file, QString::asprintf("Gravity vector   : XYZ[%0.3lf, %0.3lf, %0.3lf]\n", gravity.x, gravity.y, gravity.z));
    Put(file, QString::asprintf("DegPerInLb       : %0.6lf\n", model.ToolLoad.DeflectionScale));
}

// Writes a block per link, from the first segment to the last. The parameter layout depends on
// what the link really is, found with dynamic_cast; a link of neither kind still gets its name,
// frames and separator, so a new segment class needs a branch here to have its parameters shown.
void ModelDump::DumpManipulatorSegmentData(QIODevice& file, const ZKCalibration& cal)
{
    const Manipulator& model = cal.Model();
    Title(file, QString::asprintf("%s Manipulator segment data\n", qUtf8Printable(model.Name)));
    for (int i = 0; i < model.GetSegmentCount(); ++i) {
        const Segment& segment = model.GetSegment(i);
        Put(file, QString::asprintf("segment name     : %s\n", qUtf8Printable(segment.Name)));
        if (const auto* sixDof = dynamic_cast<const Segment6DOF*>(&segment))
            DumpManipulatorSegment6DOF(file, *sixDof);
        else if (const auto* dh = dynamic_cast<const SegmentDH*>(&segment))
            DumpManipulatorSegmentDH(file, *dh);
        // These three frames are the ones held in the segment, printed without running the
        // kinematics first. They therefore reflect the joint values for which the model was last
        // computed.
        Put(file, Frame("segmentToPrevious: ", segment.segmentToPrevious));
        Put(file, Frame("segmentToBase    : ", segment.segmentToBase));
        Put(file, Frame("segmentToPart    : ", segment.segmentToPart));
        file.write(kSeparator);
    }
}

void ModelDump::DumpOptimizationParameters(QIODevice& file, const ZKCalibration& cal)
{
    // The settings are taken once into a local object, so that every line below describes the same
    // set; opt refers into it and is valid only as long as inv is.
    const ManipulatorInverseSolverParameters inv = cal.InverseSolverSettings();
    const OptimizationParameters& opt = inv.Optimization;
    Title(file, QStringLiteral("Optimization parameters\n"));
    // This weight is a member of the calibration itself, while the invParms lines come from the
    // inverse solver's settings; the label prefixes keep the two orientation weights apart.
    // Scientific notation keeps small values readable: 0.00001 prints as 1.0000e-05, where three
    // decimals would show zero.
    Put(file, QString::asprintf("ACTIVE_CAL.orientationWeight     : %0.4e\n", cal.orientationWeight));
    Put(file, QString::asprintf("invParms.orientationToleranceDeg : %0.4e\n", inv.orientationToleranceDeg));
    Put(file, QString::asprintf("invParms.orientationWeight       : %0.4e\n", inv.orientationWeight));
    Put(file, QString::asprintf("invParms.positionTolerance       : %0.4e\n", inv.positionTolerance));
    Put(file, QString::asprintf("invParms.optParam.AngDelta       : %0.4e\n", opt.AngDelta));
    Put(file, QString::asprintf("invParms.optParam.AngWeight      : %0.4e\n", opt.AngWeight));
    Put(file, QString::asprintf("invParms.optParam.AngTolerance   : %0.4e\n", opt.AngTolerance));
    Put(file, QString::asprintf("invParms.optParam.PosDelta       : %0.4e\n", opt.PosDelta));
    Put(file, QString::asprintf("invParms.optParam.PosTolerance   : %0.4e\n", opt.PosTolerance));
    Put(file, QString::asprintf("invParms.optParam.DistanceWeight : %0.4e\n", opt.DistanceWeight));
    Put(file, QString::asprintf("invParms.optParam.Damping        : %0.4e\n", opt.Damping));
    Put(file, QString::asprintf("invParms.optParam.maxIterations  : %d\n", int(opt.maxIterations)));
    Put(file, QString::asprintf("invParms.optParam.PerturbGain    : %0.4e\n", opt.PerturbGain));
    Put(file, QString::asprintf("invParms.optParam.MinPerturbGain : %0.4e\n", opt.MinPerturbGain));
}

void ModelDump::DumpToolData(QIODevice& file, const ZKCalibration& cal)
{
    Title(file, QStringLiteral("Tool data\n"));
    // The loop stops at the first number of 50 or more and does not skip it, so it relies on the
    // records coming in ascending order: tool 49 is listed, tool 50 and all after it are not.
    for (const auto& [number, tool] : cal.m_toolDataMap.GetRecords()) {
        if (number >= kListedTools)
            break;
        // The centre of mass and inertia lines have always lacked their closing bracket; readers expect them so.
        Put(file, QString::asprintf("ToolNo   : %2d\n", int(number)));
        Put(file, Frame("Transform: ", tool->m_transform));
        Put(file,
            QString::asprintf("CM       : XYZ[%0.3lf, %0.3lf, %0.3lf\n", tool->m_cm.x, tool->m_cm.y, tool->m_cm.z));
        Put(file, QString::asprintf("J        : XYZ[%0.3lf, %0.3lf, %0.3lf\n", tool->m_j.x, tool->m_j.y, tool->m_j.z));
        file.write(kSeparator);
    }
}

// Writes two sections: the result figures of the calibration as a whole, then a block for each
// pose. The text labels differ from the field names, for example evalRMS is posRMS and numUnknowns
// is variableCount, so renaming a field does not call for a change in the report.
void ModelDump::DumpCalibrationData(QIODevice& file, const ZKCalibration& cal)
{
    const ZKTimeStamp& t = cal.m_timestamp;
    Title(file, QStringLiteral("Calibration data\n"));
    Put(file, QString::asprintf("m_calibrationId         : %d\n", int(cal.m_calibrationId)));
    Put(file, QString::asprintf("m_toolId                : %d\n", int(cal.m_toolId)));
    Put(file, QString::asprintf("m_valid                 : %d\n", int(cal.m_valid)));
    // The fields are zero-padded to fixed widths, so a month of 3 prints as 03 and the stamps sort
    // correctly as text.
    Put(file, QString::asprintf("m_timestamp             : %04d-%02d-%02d %02d:%02d:%02d\n", int(t.year), int(t.month),
                                int(t.day), int(t.hour), int(t.minute), int(t.second)));
    Put(file, QString::asprintf("evalRMS                 : %0.6lf\n", cal.posRMS));
    Put(file, QString::asprintf("evalAVG                 : %0.6lf\n", cal.posAvg));
    Put(file, QString::asprintf("evalMAX                 : %0.6lf\n", cal.posMax));
    Put(file, QString::asprintf("evalRMSOrient           : %0.6lf\n", cal.orientRMS));
    Put(file, QString::asprintf("evalAVGOrient           : %0.6lf\n", cal.orientAvg));
    Put(file, QString::asprintf("evalMAXOrient           : %0.6lf\n", cal.orientMax));
    Put(file, QString::asprintf("robustness              : %0.6lf\n", cal.robustness));
    Put(file, QString::asprintf("numEquations            : %d\n", cal.equationCount));
    Put(file, QString::asprintf("numUnknowns             : %d\n", cal.variableCount));
    Title(file, QStringLiteral("Calibration pose data\n"));
    for (quint64 i = 0; i < cal.poses.GetSize(); ++i) {
        const ManipCalPose& pose = cal.poses.Get(i);
        // The index counts from 0, as the pose list does, and inactive poses are listed too, so it
        // can be used to find the pose in the calibration.
        Put(file, QString::asprintf("Index                   : %d\n", int(i)));
        Put(file, QString::asprintf("name                    : %s\n", qUtf8Printable(pose.Name)));
        Put(file, QString::asprintf("active                  : %d\n", int(pose.Active)));
        Put(file, QString::asprintf("poseUsed                : %d\n", int(pose.Grouped)));
        Put(file, QString::asprintf("hasOrientation          : %d\n", int(pose.OrientationMeasured)));
        // The format string needs exactly six values. A pose whose joint vector has another size,
        // such as an empty one, is marked Undefined, which also keeps the element reads within the
        // vector.
        const GenVec& j = pose.JointValues;
        if (j.GetSize() == 6)
            Put(file, QString::asprintf("encoderValuesDeg        : [%8.3lf, %8.3lf, %8.3lf, %8.3lf, %8.3lf, %8.3lf]\n",
                                        j[0], j[1], j[2], j[3], j[4], j[5]));
        else
            Put(file, QStringLiteral("encoderValuesDeg        : Undefined\n"));
        // References and extracted rotations are gathered first to keep the format calls short.
        // The printed names follow the report's wording: ToolPoint appears as
        // measuredPointInSensor, MeasuredPoint as nominalPointInPart and ComputedPoint as
        // kinematicPointInPart.
        const Vector& tool = pose.ToolPoint;
        const Vector& measured = pose.MeasuredPoint;
        const Vector orientation = pose.MeasuredToolTransform.GetRotation();
        const Vector toolT = pose.ComputedToolTransform.GetTranslation();
        const Vector toolR = pose.ComputedToolTransform.GetRotation();
        const Vector& computed = pose.ComputedPoint;
        const Vector& delta = pose.PositionResidual;
        const Vector& deltaR = pose.OrientationResidual;
        Put(file, QString::asprintf("measuredPointInSensor   : XYZ[%8.3lf, %8.3lf, %8.3lf]\n", tool.x, tool.y, tool.z));
        Put(file, QString::asprintf("nominalPointInPart      : XYZ[%8.3lf, %8.3lf, %8.3lf]\n", measured.x, measured.y,
                                    measured.z));
        Put(file, QString::asprintf("nominalOrientationInPart: ABC[%8.3lf, %8.3lf, %8.3lf]\n", orientation.z,
                                    orientation.y, orientation.x));
        Put(file,
            QString::asprintf("toolToPart              : XYZ[%8.3lf, %8.3lf, %8.3lf] ABC[%8.3lf, %8.3lf, %8.3lf]\n",
                              toolT.x, toolT.y, toolT.z, toolR.z, toolR.y, toolR.x));
        Put(file, QString::asprintf("kinematicPointInPart    : XYZ[%8.3lf, %8.3lf, %8.3lf]\n", computed.x, computed.y,
                                    computed.z));
        // The length is the Euclidean norm of the three components, so a residual of 3, 4, 0 is
        // shown with length 5.000.
        Put(file, QString::asprintf("delta                   : XYZ[%8.3lf, %8.3lf, %8.3lf], length = %8.3lf\n", delta.x,
                                    delta.y, delta.z, delta.Length()));
        Put(file, QString::asprintf("deltaOrientation        : ABC[%8.3lf, %8.3lf, %8.3lf], length = %8.3lf\n",
                                    deltaR.z, deltaR.y, deltaR.x, deltaR.Length()));
        file.write(kSeparator);
    }
    file.write(kBanner);
}
