// The views of a solved calibration from outside the solve: the grouping of poses measured at one robot position
// into flange offsets, and the comma-separated text report.
#include "brontal/ManipulatorCalibration.h"
#include "brontal/ManipulatorOffsetTable.h"
#include "qorcore/foundation/QorFormat.h"
#include "qorcore/foundation/StringHelper.h"
#include "qorcore/foundation/TextFileContainer.h"
#include "qorcore/math/DoubleArray.h"
#include "qorcore/math/PointBestFitMatrix.h"
#include "qorcore/math/VectorArray.h"

#include <cmath>

namespace {

QString number(double value)
{
    return QorFormat(QStringLiteral("%f"), value);
}

// An empty QString in the cells still takes its place in the row, which is how callers indent
// detail rows and keep later columns aligned.
void addRow(TextFileContainer& report, const CStringArray& cells)
{
    QString row;
    StringHelper::SetCSVItemsIntoRow(cells, row);
    report.AddLine(row);
}

// Adds translation before rotation, the order of the six ToolInPart header columns.
void addTranslationRotation(CStringArray& cells, const Transform& transform)
{
    Vector translation;
    Vector rotation;
    transform.GetTranslationRotation(translation, rotation);
    translation.GetAsStrings(cells, false);
    rotation.GetAsStrings(cells, false);
}

// The residual as seen in the report frame: only the frame's rotation matters for a difference of points.
Vector inReportFrame(const Transform& reportFrame, const Vector& residual)
{
    Transform inverse;
    reportFrame.Invert(&inverse);
    Vector rotated;
    // With a report frame turned +90 degrees about Z, a residual of (1, 0, 0) comes back as (0,
    // -1, 0).
    inverse.MultiplyRot(residual, &rotated);
    return rotated;
}

} // namespace

// Groups poses by exactly equal joint values; despite the name they need not be neighbours in the
// list, and the Active flag is not consulted. The stored ComputedPoint values are used, so the
// poses must have been evaluated beforehand. The model is left at the joints of the last group
// that reached the fit, and restoring it is up to the caller. The table is emptied even when the
// result is false.
bool ManipulatorCalibration::BuildOffsetTransformTableFromConsecutivePoints(ManipulatorOffsetTable& table)
{
    table.ClearTable();
    if (!buildOffsetTable)
        return false;

    const quint64 count = poses.GetSize();
    // Flags left from an earlier run would make the search below pass over poses that belong to a
    // group.
    for (quint64 i = 0; i < count; ++i)
        poses.Get(i).Grouped = false;

    Manipulator& model = *m_model;
    for (quint64 j = 0; j < count; ++j) {
        ManipCalPose& first = poses.Get(j);
        if (first.Grouped)
            continue;
        VectorArray measured;
        VectorArray computed;
        CDWordArray indices;
        measured.Add(first.MeasuredPoint);
        computed.Add(first.ComputedPoint);
        indices.Add(DWORD(j));
        // For joint positions A, B, A, A, the pass from pose 0 collects 0, 2 and 3, pose 1 stays
        // alone, and poses 2 and 3 are skipped as starting points.
        for (quint64 k = j + 1; k < count; ++k) {
            ManipCalPose& other = poses.Get(k);
            if (other.Grouped || other.JointValues != first.JointValues)
                continue;
            measured.Add(other.MeasuredPoint);
            computed.Add(other.ComputedPoint);
            indices.Add(DWORD(k));
            other.Grouped = true;
        }
        // Fewer than three points cannot fix a rigid transform. The later members stay marked as
        // Grouped, which loses nothing, since a pass started from one of them would find an even
        // smaller group.
        if (indices.GetSize() < 3)
            continue;

        // Both point sets go into the flange frame of the group's robot position, so the fit gives the offset
        // of the real flange from the modelled one.
        model.SetJointValues(first.JointValues);
        model.ForwardKinematics();
        Transform partToFlange;
        model.GetFlange().segmentToPart.Invert(&partToFlange);

        PointBestFitMatrix fit;
        fit.parameters = optimizationParameters;
        fit.showProgress = 0;
        fit.fitScale = 0;
        const Vector weights(1.0, 1.0, 1.0);
        // Measured goes first and computed second, as in BestFitToolTipsToNominals, so the
        // transform carries the computed points onto the measured ones. Swapping them would give
        // the inverse offset.
        for (qint64 p = 0; p < measured.GetSize(); ++p)
            fit.AddPoint(partToFlange * measured[p], partToFlange * computed[p], weights);
        if (!fit.Solve())
            continue;

        DoubleArray residuals;
        fit.GetResiduals(residuals);
        // The residuals and pose indices were gathered in the same order; CreateReport pairs them
        // by position to name the pose behind each residual.
        table.AddOffset(first.JointValues, fit.transform, residuals, indices);
        first.Grouped = true;
    }
    return table.Items.GetSize() > 0;
}

// Prints the statistics and residuals that the last EvaluatePoses left and does not evaluate the
// poses again, so they must be current before the call. The model is moved while the offsets are
// fitted and applied, and its starting joints are put back at the end.
bool ManipulatorCalibration::CreateReport(TextFileContainer& report, const Transform& reportFrame)
{
    Manipulator& model = *m_model;
    GenVec startJoints;
    model.GetJointValues(startJoints);

    model.CreateReport(report);
    report.AddBlankLine();

    report.AddLine(QStringLiteral("Base  DOF: ") + GetBaseCalModeString(baseCalMode));
    report.AddLine(QStringLiteral("Robot DOF: ") + GetRobotCalModeString(robotCalMode));
    report.AddLine(QStringLiteral("Tool  DOF: ") + GetToolCalModeString(toolCalMode));
    report.AddBlankLine();

    report.AddLine(QStringLiteral("XYZ Max %f, Point: %s"), posMax, worstPoseName);
    report.AddLine(QStringLiteral("XYZ Avg %f, RMS %f"), posAvg, posRMS);
    report.AddLine(QStringLiteral("Orient. Max %f, Avg %f, RMS %f"), orientMax, orientAvg, orientRMS);
    report.AddLine(QStringLiteral("Variables: %d,  Equations: %d,  Robustness: %.5f"), variableCount, equationCount,
                   robustness);
    QString range = QStringLiteral("Range of Motion (deg), ");
    for (int j = 0; j < rangeOfMotion.GetSize(); ++j) {
        if (j > 0)
            range += QStringLiteral(", ");
        range += QorFormat(QStringLiteral("%.1f"), rangeOfMotion[j]);
    }
    report.AddLine(range);

    report.AddBlankLine();
    report.AddLine(QStringLiteral("Orientation Weight, %f"), orientationWeight);
    report.AddBlankLine();

    ManipulatorOffsetTable table;
    // The return value is not needed: with buildOffsetTable off or no usable group the table is
    // empty, and itemCount of zero drops the offset sections below.
    BuildOffsetTransformTableFromConsecutivePoints(table);
    const quint64 itemCount = table.Items.GetSize();
    if (itemCount > 0) {
        DoubleArray allResiduals;
        for (quint64 k = 0; k < itemCount; ++k) {
            ManipulatorOffsetItem& item = table.Items.Get(k);
            addRow(report, { QorFormat(QStringLiteral("Offset %d"), qint64(k)), QStringLiteral("Max BFT Resid:"),
                             number(item.Residuals.AbsMax()) });

            CStringArray cells{ QString(), QStringLiteral(" FlangePrimeInFlange:") };
            addTranslationRotation(cells, item.OffsetTransform);
            Vector axis;
            double angle = 0.0;
            item.OffsetTransform.GetRotation(axis, angle);
            cells.Add(QStringLiteral("Total Pos:"));
            cells.Add(number(item.OffsetTransform.GetTranslation().Length()));
            cells.Add(QStringLiteral("Total Rot:"));
            cells.Add(number(angle));
            addRow(report, cells);

            for (int i = 0; i < item.Residuals.GetSize(); ++i) {
                if (i >= item.PoseIndices.GetSize())
                    break;
                const DWORD index = item.PoseIndices[i];
                // The index is widened before the comparison because the pose count is 64-bit; an
                // index of all ones is passed over as naming no pose.
                if (index == DWORD(-1) || quint64(index) >= poses.GetSize())
                    continue;
                addRow(report, { QString(), QString(), poses.Get(index).Name, number(item.Residuals[i]) });
            }
            // Pooling the residuals weighs each point equally in the summary: groups of 3 and 6
            // points give an average over 9 values, not an average of two averages.
            allResiduals.Append(item.Residuals);
        }
        report.AddBlankLine();
        report.AddLine(QStringLiteral("Max BFT err:,%f"), allResiduals.AbsMax());
        report.AddLine(QStringLiteral("Avg BFT err:,%f"), allResiduals.AverageAbs());
        report.AddLine(QStringLiteral("RMS BFT err:,%f"), allResiduals.RMS());
        report.AddBlankLine();
    }

    // Fourteen fixed columns, the last one a blank spacer, must match the cells built per pose
    // below. With six joints, the joints fill columns 15 to 20 and the load starts at 21.
    CStringArray header{ QStringLiteral("Active"), QStringLiteral("Name"), QStringLiteral("ToolInPartX"),
                         QStringLiteral("ToolInPartY"), QStringLiteral("ToolInPartZ"), QStringLiteral("ToolInPartRx"),
                         QStringLiteral("ToolInPartRy"), QStringLiteral("ToolInPartRz"), QStringLiteral("Residual X"),
                         QStringLiteral("Residual Y"), QStringLiteral("Residual Z"),
                         QStringLiteral("Residual XYZ Mag"), QStringLiteral("Residual Orient."), QString() };
    if (poses.GetSize() > 0) {
        // The first pose decides the number of joint columns, so the load columns line up only for
        // poses with the same joint count.
        for (int j = 0; j < poses.Get(0).JointValues.GetSize(); ++j)
            header.Add(QorFormat(QStringLiteral("Joint %d"), j));
        for (const char* title : { "Tool Load", "CG X", "CG Y", "CG Z" })
            header.Add(QString::fromLatin1(title));
    }
    addRow(report, header);

    DoubleArray offsetResiduals;
    for (quint64 i = 0; i < poses.GetSize(); ++i) {
        const ManipCalPose& pose = poses.Get(i);
        CStringArray cells{ pose.Active ? QStringLiteral("1") : QStringLiteral("0"), pose.Name };
        addTranslationRotation(cells, pose.ComputedToolTransform);
        inReportFrame(reportFrame, pose.PositionResidual).GetAsStrings(cells, false);
        // Rotation does not change a length, so the magnitude can come from the residual before it
        // is turned into the report frame.
        cells.Add(number(pose.PositionResidual.Length()));
        // An empty cell tells an unmeasured orientation from a residual of zero and keeps the
        // following columns in place.
        cells.Add(pose.OrientationMeasured ? number(pose.OrientationResidual.Length()) : QString());
        cells.Add(QString());
        for (int j = 0; j < pose.JointValues.GetSize(); ++j)
            cells.Add(number(pose.JointValues[j]));
        const ManipulatorDeflection& load = pose.OwnToolLoadUsed ? *pose.OwnToolLoad : model.ToolLoad;
        cells.Add(number(load.Mass));
        load.CG.GetAsStrings(cells, false);
        addRow(report, cells);

        Transform offset;
        if (itemCount == 0 || !table.FindOffset(pose.JointValues, 1.0, offset))
            continue;
        model.SetJointValues(pose.JointValues);
        model.ForwardKinematicsWithFlangeOffset(offset);
        // Computed minus measured, the same sign as in EvaluatePoses, so this row compares
        // directly with the one above it. The pose's stored residual is not changed.
        const Vector residual = model.ToolInPart * pose.ToolPoint - pose.MeasuredPoint;
        CStringArray withOffset{ QString(), QStringLiteral(" With Offset:") };
        addTranslationRotation(withOffset, model.ToolInPart);
        inReportFrame(reportFrame, residual).GetAsStrings(withOffset, false);
        withOffset.Add(number(residual.Length()));
        addRow(report, withOffset);
        // Poses without a matching offset never get here, so the count printed at the end can be
        // smaller than the number of poses.
        offsetResiduals.Add(residual.Length());

        CStringArray flange{ QString(), QStringLiteral(" FlangePrimeToBase:") };
        addTranslationRotation(flange, model.FlangeInBase);
        addRow(report, flange);
    }

    if (itemCount > 0 && offsetResiduals.GetSize() > 0) {
        report.AddBlankLine();
        addRow(report, { QStringLiteral("Offset Comp Residual Count"),
                         QorFormat(QStringLiteral("%d"), offsetResiduals.GetSize()) });
        addRow(report, { QStringLiteral("Offset Comp Max Residual Mag"), number(offsetResiduals.AbsMax()) });
        addRow(report, { QStringLiteral("Offset Comp Avg Residual Mag"), number(offsetResiduals.AverageAbs()) });
    }

    // The offset rows leave the model at some pose with the flange offset inside its chain; callers expect the
    // model as they handed it over.
    GenVec endJoints;
    model.GetJointValues(endJoints);
    // The joint comparison covers the case where groups were tried but no fit succeeded: the table
    // is empty, yet the model has moved. With items present the kinematics run even for equal
    // joints, to clear the offset from the chain.
    if (itemCount > 0 || endJoints != startJoints) {
        model.SetJointValues(startJoints);
        model.ForwardKinematics();
    }
    return true;
}
