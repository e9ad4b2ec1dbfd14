#pragma once
// One calibration of one robot: the model calibrated in place, a stored copy of it, the measured poses, the
// calibration modes and solver settings, the acceptance tolerances and the results of the last evaluation.
// The calibration application's calibration files, archives and context files hold its stored form.
#include "brontal/ManipCalPose.h"
#include "brontal/ManipCalVariableManager.h"
#include "brontal/Manipulator.h"
#include "platform/CObject.h"
#include "qorcore/foundation/QorObArray.h"
#include "qorcore/math/GenVec.h"
#include "qorcore/math/OptimizationParameters.h"
#include "qorcore/math/Transform.h"
#include "qorcore/math/VectorNamedArray.h"

#include <QString>
#include <memory>
#include <vector>

class JointSet;
class ManipulatorOffsetTable;
class TextFileContainer;

class ManipulatorCalibration : public CObject
{
    DECLARE_SERIAL(ManipulatorCalibration)

public:
    // Window message numbers the calibration application uses for its own notifications.
    static constexpr unsigned MANIPULATOR_CALIBRATION_RUN = 1124;
    static constexpr unsigned MANIPULATOR_CALIBRATION_DONE = 1125;
    static constexpr unsigned MANIPULATOR_MEASUREMENT_DONE = 1126;

    ManipulatorCalibration();
    ManipulatorCalibration(const ManipulatorCalibration& other);
    ~ManipulatorCalibration() override;
    // Copies everything but the variable registrations; poses are copied into new poses of their own classes.
    ManipulatorCalibration& operator=(const ManipulatorCalibration& other);

    // Version 1; version 0 (read only) has no build-offset-table flag.
    void Serialize(CArchive& ar) override;

    // Modes.
    static QString GetRobotCalModeString(int mode);
    static QString GetBaseCalModeString(int mode);
    static QString GetToolCalModeString(int mode);
    bool IsCalFull() const { return robotCalMode == 1; }
    bool IsCalDrift() const { return robotCalMode == 2; }
    bool IsCalCustom() const { return robotCalMode == 3; }

    // The stored copy of the model.
    void StoreRobot();
    bool RestoreRobot();

    // Poses and imports.
    bool FindPose(const QString& name, int& index) const;
    bool LoadPosValues(VectorNamedArray& points, const QString& path) const;
    bool LoadJointValues(QorObArray<JointSet>& sets, const QString& path) const;
    // Builds the poses from a joint file and a point file (inches); on failure the poses stay as they were.
    bool LoadQorDataFiles(const QString& jointPath, const QString& pointPath);
    void PushNominalsIntoPoses(QString& message);

    // Acceptance and outliers.
    bool CheckTolerance() const;
    bool UnCheckWorstOutlier(QString& message);
    void GetResultsString(QString& text) const;
    double EvaluatePoseCoverage(const GenVec& candidate, const GenVec& weights) const;
    static double EvaluatePoseCoverageComponent(const GenVec& pose, const GenVec& candidate, const GenVec& weights);
    void RunJointDiscoverySearch() {}

    // The solve.
    int GetEquationCount() const;
    // Gauss-Newton (or the direct search); true when the solver reported success. A run without equations or
    // with more variables than equations fails without touching the model.
    bool RunCalibration(bool directSearch, bool largestResidual);
    // The frames one evaluation's forward kinematics left for each pose: per pose and link (pose-major), the
    // link's own frame, its frame in the part and the sine and cosine of its joint angle.
    struct PoseFrames
    {
        int links = 0;
        std::vector<Transform> link;
        std::vector<Transform> part;
        std::vector<LinkFrameCache::SineCosine::Entry> angle;

        // The joint angles of a pose handed to the model's links, when this record holds them.
        void RestoreJointAngles(Manipulator& model, quint64 pose) const;
    };
    // Evaluates every pose with the model's current parameters; record, when given, receives the frames. The
    // links start each pose from the joint angles that the evaluation recorded in earlier computed (earlier may be
    // record itself), so that only the angles that changed since are computed again.
    void EvaluatePoses();
    void EvaluatePoses(PoseFrames* record, const PoseFrames* earlier = nullptr);
    void ApplyBaseAndToolDOFToManip();
    bool BestFitToolTipsToNominals();
    void PullMeasuredValuesFromPoses();
    void GetRangeOfMotion(GenVec& range) const;
    void PerturbCalibrationVariables(double linearAmplitude, double angularAmplitude);

    // Report and offset grouping.
    bool BuildOffsetTransformTableFromConsecutivePoints(ManipulatorOffsetTable& table);
    bool CreateReport(TextFileContainer& report, const Transform& reportFrame);

    Manipulator& Model() { return *m_model; }
    const Manipulator& Model() const { return *m_model; }
    Manipulator& StoredRobot() { return *m_storedRobot; }
    ManipCalVariableManager& Variables() { return m_variables; }

    int robotCalMode = 1;
    int baseCalMode = 1;
    int toolCalMode = 2;
    bool storedRobotValid = false;
    QString name;
    QString secondName;
    QorObArray<ManipCalPose> poses;
    VectorNamedArray nominalPoints;
    bool copyComputedPointsToNominals = false;
    bool reservedFlag = false;
    double posRMS = 0.0;
    double posAvg = 0.0;
    double posMax = 0.0;
    double orientRMS = 0.0;
    double orientAvg = 0.0;
    double orientMax = 0.0;
    QString worstPoseName;
    GenVec rangeOfMotion;
    int equationCount = 0;
    int variableCount = 0;
    double robustness = 0.0;
    int maxOutlierCount = 1;
    double avgTolerance = 0.0;
    double maxTolerance = 0.0;
    bool showProgress = true;
    // Off for runs nested inside a larger cancellable search, so that a cancel given meanwhile is not lost.
    bool clearStopNowAtSolveStart = true;
    OptimizationParameters optimizationParameters;
    double orientationWeight = 0.1;
    Transform measuredPointInTool;
    bool buildOffsetTable = true;

private:
    std::unique_ptr<Manipulator> m_model;
    std::unique_ptr<Manipulator> m_storedRobot;
    ManipCalVariableManager m_variables;
};
