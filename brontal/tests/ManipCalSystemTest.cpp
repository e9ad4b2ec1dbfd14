// The calibration's Jacobian columns taken per link from each pose's cached frames against the same columns from
// full evaluations of every pose, and the solves that use them.
#include "CalibrationTestSupport.h"
#include "brontal/LinkFrameCache.h"
#include "brontal/ManipCalSystem.h"
#include "brontal/ManipulatorCalibration.h"
#include "brontal/Segment6DOF.h"
#include "brontal/SegmentDH.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <vector>

namespace {

// What a model variation adds to the plain calibration problem.
struct Variation
{
    const char* name;
    bool orientation;   // every third pose also measures the tool's orientation
    bool coupled;       // the elbow's joint also reads the shoulder's encoder
    bool flexVariable;  // a joint flexibility is a variable (no mass: it moves nothing)
    bool loaded;        // mass on the arm and a flexible joint: every link bends with the load
    bool twice = false; // a link's parameter is registered as two variables, which overwrite each other
};

// A robot with errors in base, tool and links, measured at random joints; the model starts from rough base and
// tool values. Pose 2 is measured at pose 1's joints with another tool point, pose 4 is switched off.
std::unique_ptr<ManipulatorCalibration> makeCalibration(const Variation& variation, int poses, double noise,
                                                        unsigned seed)
{
    Manipulator truth;
    truth.BuildDefault();
    truth.GetBase().SetNominalTransform(Transform(0.3, -0.2, 1.5, 1500.0, -250.0, 40.0));
    truth.GetTool().nominalValues.Translation = Vector(12.0, -7.0, 180.0);
    auto calibration = std::make_unique<ManipulatorCalibration>();
    Manipulator& model = calibration->Model();
    model.BuildDefault();
    model.GetBase().SetNominalTransform(Transform(0.25, -0.1, 1.4, 1501.0, -251.0, 41.0));
    model.GetTool().nominalValues.Translation = Vector(10.0, -5.0, 178.0);

    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> small(-0.5, 0.5);
    for (Manipulator* robot : { &truth, &model }) {
        if (variation.coupled) {
            JointVariable& elbow = dh(*robot, 3).JointVar;
            elbow.useAnotherEncoderAlso = 1;
            elbow.anotherEncoderIndexOffset = -1;
        }
        if (variation.loaded) {
            robot->ToolLoad.Mass = 40.0;
            robot->ToolLoad.CG = Vector(0.0, 0.0, 120.0);
            dh(*robot, 2).JointMass = 30.0;
            dh(*robot, 3).nominalValues.Flexibility = Vector(0.0, 0.0, 2.0);
        }
    }
    // Errors the registered variables can tell apart: joint offsets and lengths of links 2 to 5.
    for (int link = 2; link <= 5; ++link) {
        dh(truth, link).offsetValues.Theta = small(rng) * 0.1;
        dh(truth, link).offsetValues.A = small(rng);
        DHFlags& flags = dh(model, link).customCalFlags;
        flags.Theta = true;
        flags.A = true;
    }
    dh(model, 2).customCalFlags.Fz = variation.flexVariable;
    calibration->robotCalMode = 3;
    calibration->baseCalMode = 1;
    calibration->toolCalMode = variation.orientation ? 1 : 2;
    calibration->showProgress = false;

    std::uniform_real_distribution<double> joint(-60.0, 60.0);
    std::normal_distribution<double> error(0.0, 1.0);
    for (int i = 0; i < poses; ++i) {
        auto pose = std::make_unique<ManipCalPose>();
        pose->Name = QStringLiteral("P%1").arg(i + 1);
        pose->JointValues.Create(6, 1);
        for (int j = 0; j < 6; ++j)
            pose->JointValues[j] = i == 1 ? calibration->poses.Get(0).JointValues[j] : joint(rng);
        if (i == 1)
            pose->ToolPoint = Vector(5.0, 0.0, -20.0);
        truth.SetJointValues(pose->JointValues);
        truth.ForwardKinematics();
        pose->MeasuredPoint = truth.ToolInPart * pose->ToolPoint + Vector(error(rng), error(rng), error(rng)) * noise;
        if (variation.orientation && i % 3 == 0) {
            pose->OrientationMeasured = true;
            pose->MeasuredToolTransform = truth.ToolInPart;
        }
        pose->Active = i != 3;
        calibration->poses.Add(std::move(pose));
    }
    calibration->ApplyBaseAndToolDOFToManip();
    calibration->Variables().Clear();
    calibration->Model().ExtractCalibrationVariables(calibration->robotCalMode, calibration->Variables());
    if (variation.twice) {
        ManipCalVariableManager& variables = calibration->Variables();
        const ManipCalVariableManager::CalVarPointer& shared = variables.Get(variables.GetSize() / 2);
        variables.AddVariable(shared.Target, shared.Angular, shared.OneSided);
    }
    return calibration;
}

// A solve's system set up as the calibration sets it up, from the model's current parameters.
std::unique_ptr<ManipCalSystem> makeSystem(ManipulatorCalibration& calibration, bool localColumns)
{
    auto system = std::make_unique<ManipCalSystem>(calibration);
    system->localColumns = localColumns;
    system->showProgress = 0;
    const int variables = calibration.Variables().GetSize();
    EXPECT_TRUE(system->Prepare(calibration.GetEquationCount(), variables));
    system->SetParameters(calibration.optimizationParameters, 0);
    for (int i = 0; i < variables; ++i) {
        const ManipCalVariableManager::CalVarPointer& entry = calibration.Variables().Get(i);
        system->x[i] = *entry.Target;
        system->dx[i] =
            entry.Angular ? calibration.optimizationParameters.AngDelta : calibration.optimizationParameters.PosDelta;
    }
    return system;
}

std::vector<double> jacobian(ManipulatorCalibration& calibration, bool localColumns)
{
    // Under load the deflection reads the base frame the previous evaluation left: both start from the same one.
    calibration.EvaluatePoses();
    const std::unique_ptr<ManipCalSystem> system = makeSystem(calibration, localColumns);
    system->Evaluate(system->rhs);
    system->Jacobian();
    std::vector<double> columns;
    for (int j = 0; j < system->m; ++j)
        for (int i = 0; i < system->n; ++i)
            columns.push_back(system->svd.A[j][i]);
    // The plain differences leave the last variable moved in the model.
    calibration.Variables().SetVariables(system->x, system->n);
    return columns;
}

const Variation variations[] = {
    { "positions", false, false, false, false },
    { "orientations", true, false, false, false },
    { "coupled joint", false, true, false, false },
    { "flexibility variable", false, false, true, false },
    { "loaded and flexible", false, false, false, true },
    { "parameter listed twice", false, false, false, false, true },
};

// Finite differences of tool points some 2,000 mm out with steps of 1e-4: the plain columns themselves carry
// rounding of about 1e-8, and the cached frames round differently.
constexpr double columnTolerance = 5e-7;

TEST(ManipCalSystem, LocalColumnsMatchFullEvaluationsAfterParameterChanges)
{
    for (const Variation& variation : variations) {
        SCOPED_TRACE(variation.name);
        const std::unique_ptr<ManipulatorCalibration> calibration = makeCalibration(variation, 12, 0.02, 5);
        std::mt19937 rng(17);
        std::uniform_real_distribution<double> change(-1.0, 1.0);
        for (int round = 0; round < 3; ++round) {
            SCOPED_TRACE(round);
            const std::vector<double> local = jacobian(*calibration, true);
            const std::vector<double> plain = jacobian(*calibration, false);
            ASSERT_EQ(local.size(), plain.size());
            int exactZeros = 0;
            for (size_t k = 0; k < plain.size(); ++k) {
                ASSERT_NEAR(local[k], plain[k], variation.loaded ? 0.0 : columnTolerance) << "entry " << k;
                // A variable that moves nothing keeps a column of exact zeros.
                if (plain[k] == 0.0 && local[k] == 0.0)
                    ++exactZeros;
            }
            if (variation.flexVariable) {
                EXPECT_GE(exactZeros, calibration->GetEquationCount());
            }

            // New values for every variable, the nominal base and tool and a link's nominal length.
            for (int i = 0; i < calibration->Variables().GetSize(); ++i)
                *calibration->Variables().Get(i).Target += change(rng) * 0.5;
            Segment6DOF& base = calibration->Model().GetBase();
            base.nominalValues.Translation += Vector(change(rng), change(rng), change(rng)) * 20.0;
            base.nominalValues.Rotation += Vector(change(rng), change(rng), change(rng));
            calibration->Model().GetTool().nominalValues.Translation += Vector(0.0, change(rng), change(rng)) * 5.0;
            dh(calibration->Model(), 4).nominalValues.D += change(rng) * 10.0;
        }
    }
}

// Arm link k's frame at the given joints from its parameters alone.
Transform plainLinkFrame(Manipulator& model, int k, const GenVec& joints)
{
    GenVec kept;
    model.GetJointValues(kept);
    model.SetJointValues(joints);
    const SegmentDH& link = dh(model, k);
    DHVector sum = link.nominalValues;
    sum += link.offsetValues;
    double value = 0.0;
    if (link.JointVar.componentType == JointVariable::DH_THETA && link.JointVar.ComputeComponentValue(value))
        sum.Theta += value;
    model.SetJointValues(kept);
    Transform frame;
    frame.SetDenavitHartenberg(sum.Alpha, sum.A, sum.D, sum.Theta);
    return frame;
}

// The solver takes each Jacobian at the x it last evaluated, and the columns then start from the frames that
// evaluation left for every pose. They must be those of a fresh forward kinematics to the bit, whatever ran at
// another x in between: a difference column's evaluation leaves the recorded frames as they were, an evaluation of
// the residuals (a trial) records its own x's, and the columns then need a forward pass of their own. Every
// evaluation also starts each pose's links from the joint angles the last recording computed: a link whose angle
// changed since, by a variable or by a parameter written directly, and an angle that only changed the sign of its
// zero, must be turned by the fresh angle.
TEST(ManipCalSystem, ColumnsFromRecordedFramesEqualFreshKinematicsToTheBit)
{
    // The index of the variable that writes target.
    const auto variableOf = [](ManipulatorCalibration& calibration, const double* target) {
        for (int i = 0; i < calibration.Variables().GetSize(); ++i)
            if (calibration.Variables().Get(i).Target == target)
                return i;
        ADD_FAILURE() << "no such variable";
        return 0;
    };
    // An evaluation of the residuals at x moved by step in variable i, as a rejected trial leaves it.
    const auto trial = [](ManipCalSystem& system, int i, double step) {
        const std::vector<double> residuals(system.rhs, system.rhs + system.m);
        const double kept = system.x[i];
        system.x[i] += step;
        system.Evaluate(system.rhs);
        system.x[i] = kept;
        std::copy(residuals.begin(), residuals.end(), system.rhs);
    };
    // Link 5's angle is its offset alone at every pose, so that the offset's sign of zero reaches the sine.
    const auto zeroAngle = [](ManipulatorCalibration& calibration) {
        SegmentDH& link = dh(calibration.Model(), 5);
        link.nominalValues.Theta = -0.0;
        link.JointVar.shiftValue = -0.0;
        for (quint64 p = 0; p < calibration.poses.GetSize(); ++p)
            calibration.poses.Get(p).JointValues[4] = link.JointVar.IsEncoderMinus() ? 0.0 : -0.0;
    };

    struct Case
    {
        const char* name;
        // Applied to both calibrations before their first evaluation.
        std::function<void(ManipulatorCalibration&)> prepare;
        // Runs between the recording evaluation and the Jacobian.
        std::function<void(ManipulatorCalibration&, ManipCalSystem&)> between;
        // Applied to both before the final evaluation; false: nothing to apply, no final evaluation.
        std::function<bool(ManipulatorCalibration&, double* x)> change;
    };
    const auto none = [](ManipulatorCalibration&, ManipCalSystem&) {};
    const auto same = [](ManipulatorCalibration&, double*) { return false; };
    const auto plain = [](ManipulatorCalibration&) {};
    const std::vector<Case> cases = {
        { "nothing between", plain, none, same },
        { "difference column between", plain,
          [](ManipulatorCalibration&, ManipCalSystem& system) {
              system.x[0] += 0.5;
              system.Evaluate(system.deltas);
              system.x[0] -= 0.5;
          },
          same },
        { "trial of a base variable between", plain,
          [&](ManipulatorCalibration&, ManipCalSystem& system) { trial(system, 0, 0.5); }, same },
        { "trial of a link's angle between", plain,
          [&](ManipulatorCalibration& calibration, ManipCalSystem& system) {
              trial(system, variableOf(calibration, &dh(calibration.Model(), 3).offsetValues.Theta), 0.5);
          },
          same },
        { "angles written directly before the final evaluation", plain, none,
          [](ManipulatorCalibration& calibration, double*) {
              // Link 1 has no variable: its angles would otherwise be the recorded ones in every evaluation.
              dh(calibration.Model(), 1).nominalValues.Theta += 0.25;
              dh(calibration.Model(), 3).nominalValues.Theta -= 0.5;
              return true;
          } },
        { "angle from +0.0 to -0.0 before the final evaluation", zeroAngle, none,
          [&](ManipulatorCalibration& calibration, double* x) {
              x[variableOf(calibration, &dh(calibration.Model(), 5).offsetValues.Theta)] = -0.0;
              return true;
          } },
    };

    struct Result
    {
        std::vector<double> values;
        std::vector<Transform> frames;
    };
    const auto linkFrames = [](const Manipulator& model) {
        std::vector<Transform> frames;
        for (int k = 0; k < model.GetSegmentCount(); ++k)
            frames.push_back(model.GetSegment(k).segmentToPrevious);
        return frames;
    };
    // The residuals, the model's link frames after the last evaluation and the Jacobian's entries.
    const auto finish = [&](ManipulatorCalibration& calibration, ManipCalSystem& system, bool evaluate) {
        Result result;
        if (evaluate) {
            system.Evaluate(system.rhs);
            result.frames = linkFrames(calibration.Model());
        }
        result.values.assign(system.rhs, system.rhs + system.m);
        system.Jacobian();
        for (int j = 0; j < system.m; ++j)
            for (int i = 0; i < system.n; ++i)
                result.values.push_back(system.svd.A[j][i]);
        return result;
    };

    for (const Variation& variation : variations) {
        // Under load every column comes from full evaluations.
        if (variation.loaded)
            continue;
        SCOPED_TRACE(variation.name);
        for (const Case& test : cases) {
            SCOPED_TRACE(test.name);
            const std::unique_ptr<ManipulatorCalibration> subject = makeCalibration(variation, 12, 0.02, 3);
            test.prepare(*subject);
            subject->EvaluatePoses();
            const std::unique_ptr<ManipCalSystem> recording = makeSystem(*subject, true);
            recording->Evaluate(recording->rhs);
            test.between(*subject, *recording);
            const bool changed = test.change(*subject, recording->x);
            const Result actual = finish(*subject, *recording, changed);

            const std::unique_ptr<ManipulatorCalibration> fresh = makeCalibration(variation, 12, 0.02, 3);
            test.prepare(*fresh);
            fresh->EvaluatePoses();
            const std::unique_ptr<ManipCalSystem> plainSystem = makeSystem(*fresh, true);
            test.change(*fresh, plainSystem->x);
            Result expected = finish(*fresh, *plainSystem, true);
            if (!changed)
                expected.frames.clear();

            ASSERT_EQ(actual.values.size(), expected.values.size());
            for (size_t k = 0; k < actual.values.size(); ++k)
                ASSERT_TRUE(LinkFrameCache::SameBits(actual.values[k], expected.values[k]))
                    << "value " << k << ": " << actual.values[k] << " != " << expected.values[k];
            // The arm links' frames also from std::sin and std::cos directly: a kept sine that answered for the
            // wrong zero would answer the same in the fresh model.
            const GenVec& lastJoints = subject->poses.Get(subject->poses.GetSize() - 1).JointValues;
            for (size_t k = 1; changed && k + 1 < expected.frames.size(); ++k)
                expected.frames[k] = plainLinkFrame(subject->Model(), int(k), lastJoints);
            ASSERT_EQ(actual.frames.size(), expected.frames.size());
            for (size_t k = 0; k < actual.frames.size(); ++k)
                for (int i = 0; i < 3; ++i)
                    for (int j = 0; j < 4; ++j)
                        ASSERT_TRUE(LinkFrameCache::SameBits(actual.frames[k].m[i][j], expected.frames[k].m[i][j]))
                            << "link " << k << " element " << i << "," << j;
        }
    }
}

// The plain solve alone moves a weakly determined parameter (the tool's rotation, seen by a third of the poses) by
// about 1.5e-9 when the same poses are listed in reverse order; the local columns stay within that order.
constexpr double parameterTolerance = 5e-9;

TEST(ManipCalSystem, SolvesWithLocalColumnsReachTheSameParameters)
{
    for (const Variation& variation : variations) {
        SCOPED_TRACE(variation.name);
        for (const double noise : { 0.0, 0.02 }) {
            SCOPED_TRACE(noise);
            const std::unique_ptr<ManipulatorCalibration> start = makeCalibration(variation, 30, noise, 9);
            std::vector<double> solved[2];
            int iterations[2] = { 0, 0 };
            for (const bool local : { false, true }) {
                ManipulatorCalibration calibration(*start);
                calibration.Variables().Clear();
                calibration.Model().ExtractCalibrationVariables(calibration.robotCalMode, calibration.Variables());
                const std::unique_ptr<ManipCalSystem> system = makeSystem(calibration, local);
                EXPECT_EQ(system->Solve(), 1);
                iterations[local] = system->iteration;
                for (int i = 0; i < system->n; ++i)
                    solved[local].push_back(*calibration.Variables().Get(i).Target);
            }
            EXPECT_EQ(iterations[1], iterations[0]);
            ASSERT_EQ(solved[1].size(), solved[0].size());
            for (size_t i = 0; i < solved[0].size(); ++i)
                EXPECT_NEAR(solved[1][i], solved[0][i], parameterTolerance) << "variable " << i;
        }
    }
}

} // namespace
