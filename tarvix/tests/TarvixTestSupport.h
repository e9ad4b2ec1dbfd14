#pragma once
// Shared by the application's tests: an application object on a temporary data root, a guard for the process-wide
// default calibration, and a calibration measured on a known robot.
#include "TestFiles.h"

#include "brontal/Manipulator.h"
#include "brontal/Segment6DOF.h"
#include "platform/Prompts.h"
#include "qorcore/foundation/CCrashHandler.h"
#include "tarvix/TarvixApp.h"
#include "tarvix/ZKCalDataMap.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <memory>
#include <random>
#include <cmath>

// Tests that read or replace the process's default calibration put it back when they end.
class DefaultCalGuard
{
public:
    DefaultCalGuard() : m_saved(ZKCalDataMap::DefaultCal()) {}
    ~DefaultCalGuard() { ZKCalDataMap::DefaultCal() = m_saved; }
    DefaultCalGuard(const DefaultCalGuard&) = delete;
    DefaultCalGuard& operator=(const DefaultCalGuard&) = delete;

private:
    ZKCalibration m_saved;
};

// Scripted prompts installed for the test's lifetime.
class ScriptedPromptsGuard
{
public:
    ScriptedPromptsGuard()
    {
        auto prompts = std::make_unique<ScriptedPrompts>();
        m_prompts = prompts.get();
        m_previous = QorPrompts::Install(std::move(prompts));
    }
    ~ScriptedPromptsGuard() { QorPrompts::Install(std::move(m_previous)); }
    ScriptedPrompts& prompts() { return *m_prompts; }

private:
    ScriptedPrompts* m_prompts;
    std::unique_ptr<QorPrompts> m_previous;
};

// An application started on a temporary root: the program lives in <root>/bin, the data in
// <root>/Quorvane/Tarvix/Data/.
class AppFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        CCrashHandler::DisableCrashHandling();
        QDir(m_root.path()).mkpath(QStringLiteral("bin"));
    }

    QString root() const { return m_root.path() + QLatin1Char('/'); }
    QString programPath() const { return root() + QStringLiteral("bin/tarvix"); }
    QString dataFolder() const { return root() + QStringLiteral("Quorvane/Tarvix/Data/"); }

    CTarvixApp& startApp()
    {
        m_app = std::make_unique<CTarvixApp>();
        EXPECT_TRUE(m_app->Startup(programPath(), m_root.path()));
        return *m_app;
    }

    // The lines of the application's log that contain the text.
    int countLogLines(const QString& text) const
    {
        return TestFiles::CountLinesContaining(m_app->Log().GetLogFile(), text);
    }

    QStringList dataFiles(const QString& pattern) const
    {
        QStringList names = QDir(dataFolder()).entryList(QStringList{ pattern }, QDir::Files);
        names.sort();
        return names;
    }

    QTemporaryDir m_root;
    DefaultCalGuard m_defaultGuard;
    ScriptedPromptsGuard m_prompts;
    std::unique_ptr<CTarvixApp> m_app;
};

// A calibration of the engine's default model whose base and tool differ from the truth; its poses are measured
// on the truth at spread joint sets, optionally with noise and with a gross error on one pose.
struct MeasuredCalibration
{
    static constexpr int kPoses = 20;

    static std::unique_ptr<ZKCalibration> Make(quint16 id, double noise = 0.0, int grossPose = -1,
                                               double grossError = 0.0)
    {
        Manipulator truth;
        truth.BuildDefault();
        truth.GetBase().SetNominalTransform(Transform(0.3, -0.2, 1.5, 1500.0, -250.0, 40.0));
        truth.GetTool().nominalValues.Translation = Vector(12.0, -7.0, 180.0);

        auto cal = std::make_unique<ZKCalibration>();
        cal->m_calibrationId = id;
        cal->Model().BuildDefault();
        cal->Model().GetTool().nominalValues.Translation = Vector(10.0, -5.0, 178.0);
        cal->robotCalMode = 1;
        cal->baseCalMode = 1;
        cal->toolCalMode = 2;

        std::mt19937 random(11);
        std::normal_distribution<double> error(0.0, noise > 0.0 ? noise : 1.0);
        for (int i = 0; i < kPoses; ++i) {
            auto pose = std::make_unique<ManipCalPose>();
            pose->Name = QStringLiteral("P%1").arg(i + 1);
            pose->JointValues.Create(6, 1);
            const double t = double(i);
            const double joints[6] = {
                -60.0 + 37.0 * std::fmod(t * 1.7, 4.0), -30.0 + 11.0 * std::fmod(t * 2.3, 5.0),
                -20.0 + 13.0 * std::fmod(t * 3.1, 4.0), -90.0 + 41.0 * std::fmod(t * 1.3, 4.5),
                -45.0 + 17.0 * std::fmod(t * 2.9, 5.0), -120.0 + 53.0 * std::fmod(t * 0.7, 4.5)
            };
            for (int j = 0; j < 6; ++j)
                pose->JointValues[j] = joints[j];
            truth.SetJointValues(pose->JointValues);
            truth.ForwardKinematics();
            Vector measured = truth.ToolInPart * Vector();
            if (noise > 0.0) {
                const double ex = error(random);
                const double ey = error(random);
                const double ez = error(random);
                measured += Vector(ex, ey, ez);
            }
            if (i == grossPose)
                measured += Vector(grossError, 0.0, 0.0);
            pose->MeasuredPoint = measured;
            cal->poses.Add(std::move(pose));
        }
        return cal;
    }
};
