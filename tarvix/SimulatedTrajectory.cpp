/*
 * Solves a list of target frames with the model's inverse kinematics and writes the joints found
 * as text. Run takes the solver settings and the inverted base first, then sets the starting
 * joints, then works through the targets in file order. The model is reached only inside short
 * withCal calls, so what they find is copied to locals before it is written or shown. Input is
 * read strictly forward: the search for the starting joints leaves the device at the first target.
 */
#include "tarvix/SimulatedTrajectory.h"

#include "brontal/Manipulator.h"
#include "brontal/Segment6DOF.h"
#include "qorcore/foundation/StringHelper.h"
#include "qorcore/ui/QorDDXFunctions.h"
#include "tarvix/ZKCalibration.h"

namespace {

void PutTrajectoryText(QIODevice& file, const QString& text)
{
    file.write(text.toLocal8Bit());
}

QString SixValues(const double v[6])
{
    return QString::asprintf("%12.3lf, %12.3lf, %12.3lf, %12.3lf, %12.3lf, %12.3lf\n", v[0], v[1], v[2], v[3], v[4],
                             v[5]);
}

// The next line without its line break; false at the end of the input.
bool ReadLine(QIODevice& input, QString& line)
{
    if (input.atEnd())
        return false;
    QByteArray bytes = input.readLine();
    // Strips CR LF as well as LF; a blank line gives an empty string and still returns true.
    while (bytes.endsWith('\n') || bytes.endsWith('\r'))
        bytes.chop(1);
    line = QString::fromLocal8Bit(bytes);
    return true;
}

// Items first to first + 5 of the row, when the row has at least first + 6 items and each of them reads as a number.
bool SixNumbers(const CStringArray& items, int first, double values[6])
{
    if (items.GetSize() < first + 6)
        return false;
    // On false, values may already hold the items before the bad one.
    for (int i = 0; i < 6; ++i)
        if (!QorDDXFunctions::ScanDouble(items[first + i], values[i]))
            return false;
    return true;
}

} // namespace

QString SimulatedTrajectory::ResultsPath(const QString& inputPath)
{
    const QString ending = QStringLiteral(".csv");
    // The comparison is case-sensitive: "moves.CSV" becomes "moves.CSV.results".
    const QString stem = inputPath.endsWith(ending) ? inputPath.chopped(ending.size()) : inputPath;
    return stem + QStringLiteral(".results");
}

SimulatedTrajectory::Outcome SimulatedTrajectory::Run(QIODevice& input, QIODevice& output, const CalAccess& withCal,
                                                      const ShowFailure& showFailure)
{
    Outcome outcome;
    ManipulatorInverseSolverParameters settings;
    Transform partToBase;
    // Taken once, so every target uses the same settings and base even if the calibration changes
    // between the locked calls.
    withCal([&](ZKCalibration& cal) {
        settings = cal.InverseSolverSettings();
        const Segment6DOF& base = cal.Model().GetBase();
        // A copy, so adding the offsets leaves the model's nominal base as it was.
        SixDOFVector baseValues = base.nominalValues;
        baseValues += base.offsetValues;
        Transform baseInPart;
        baseValues.ComputeTransform(baseInPart);
        baseInPart.Invert(&partToBase);
    });
    const Vector t = partToBase.GetTranslation();
    const Vector r = partToBase.GetRotation();
    const double baseValues[6] = { t.x, t.y, t.z, r.x, r.y, r.z };
    PutTrajectoryText(output, QStringLiteral("Base transform:\n"));
    PutTrajectoryText(output, SixValues(baseValues) + QLatin1Char('\n'));

    // The first line of six numbers holds the joints to start from; anything before it is a heading.
    double start[6] = { 0, 0, 0, 0, 0, 0 };
    QString line;
    CStringArray items;
    // Without a line of six leading numbers this loop consumes the whole input and no target is
    // tested.
    while (ReadLine(input, line)) {
        items.RemoveAll();
        StringHelper::GetCSVItems(line, items);
        if (SixNumbers(items, 0, start))
            break;
    }
    PutTrajectoryText(output, QStringLiteral("Starting joint positions:\n"));
    PutTrajectoryText(output, SixValues(start));
    withCal([&](ZKCalibration& cal) {
        GenVec joints(6, 1);
        for (int i = 0; i < 6; ++i)
            joints[i] = start[i];
        cal.Model().SetJointValues(joints);
        cal.Model().ForwardKinematics();
    });

    PutTrajectoryText(output, QStringLiteral("Trajectory Frames (X,Y,Z,Rx,Ry,Rz), Joints [A1,A2,A3,A4,A5,A6]\n"));
    // The failure limit is checked first, so no further line is read after the fifth failure.
    while (outcome.failures < kMaxFailures && ReadLine(input, line)) {
        items.RemoveAll();
        StringHelper::GetCSVItems(line, items);
        double v[6];
        // Item 0 is the label and may be any text; rows that are short or not numeric are skipped
        // without counting as tested.
        if (items.GetSize() < 7 || !SixNumbers(items, 1, v))
            continue;
        const QString label = items[0];
        // Moves the frame into base coordinates. The constructor takes rotations first, hence
        // items 3 to 5 of v before 0 to 2.
        const Transform target = partToBase * Transform(v[3], v[4], v[5], v[0], v[1], v[2]);
        ++outcome.tested;
        CStringArray messages;
        messages.Add(label);
        bool solved = false;
        double joints[6] = { 0, 0, 0, 0, 0, 0 };
        // Solving and reading the joints back share one locked call, so no other user of the lock
        // can change them in between.
        withCal([&](ZKCalibration& cal) {
            solved = cal.Model().InverseKinematics(target, settings, messages);
            GenVec values;
            cal.Model().GetJointValues(values);
            for (int i = 0; i < 6 && i < values.GetSize(); ++i)
                joints[i] = values[i];
        });
        if (!solved) {
            // A failed target gets no line in the output: 8 tested with 2 failures leave 6 result
            // lines.
            ++outcome.failures;
            QString text;
            StringHelper::ArrayToMultiLineString(messages, text);
            showFailure(text);
            continue;
        }
        PutTrajectoryText(
            output, QString::asprintf("%s: Frame: (%0.6lf, %0.6lf, %0.6lf, %0.6lf, %0.6lf, %0.6lf), Joints: [%0.6lf, "
                                      "%0.6lf, %0.6lf, %0.6lf, %0.6lf, %0.6lf]\n",
                                      qUtf8Printable(label), v[0], v[1], v[2], v[3], v[4], v[5], joints[0], joints[1],
                                      joints[2], joints[3], joints[4], joints[5]));
    }
    return outcome;
}
