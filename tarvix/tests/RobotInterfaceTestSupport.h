#pragma once
// A robot interface on a calibration map of the test's own, with a stand-in for the application's services
// (recorded posts, status texts and saves, a log file of its own) and an active calibration of the engine's
// default model. No application object is started.
#include "RobServicesStandIn.h"
#include "TarvixTestSupport.h"

#include "qorcore/foundation/CriticalSectionWrapper.h"
#include "qorcore/foundation/FreeHelpers.h"
#include "testsupport/LinkTestUtil.h"
#include "tarvix/RobInterface.h"
#include "tarvix/ZKCalDataMap.h"

#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>

#include <memory>
#include <utility>
#include <vector>

class RobInterfaceFixture : public ::testing::Test
{
protected:
    static constexpr quint16 kCalId = 5;

    void SetUp() override
    {
        ASSERT_TRUE(m_root.isValid());
        ASSERT_TRUE(QDir().mkpath(dataFolder()));
        m_robInterface = std::make_unique<RobInterface>(m_map, m_calLock, dataFolder(), services);
        ri = m_robInterface.get();
        ri->SetQuitRequest([this] { ++quitRequests; });

        auto cal = std::make_unique<ZKCalibration>();
        cal->m_calibrationId = kCalId;
        cal->Model().BuildDefault();
        cal->m_valid = true;
        map().AddCalData(std::move(cal));
        ASSERT_TRUE(map().SetActiveCal(kCalId));
    }

    void TearDown() override
    {
        SetDevFlagCommandLine({});
        // Not under the calibration lock, as the application does it: a driver's thread may wait for the lock.
        m_robInterface.reset();
    }

    QString dataFolder() const { return m_root.path() + QStringLiteral("/Data/"); }
    CriticalSectionWrapper& calLock() { return m_calLock; }
    ZKCalDataMap& map() { return m_map; }
    ZKCalibration& active() { return map().ActiveCal(); }
    Manipulator& model() { return active().Model(); }

    // Messages posted to the main window so far, after the events waiting have run.
    std::vector<std::pair<unsigned, quint64>> deliveredPosts()
    {
        QCoreApplication::processEvents();
        return services.Posted();
    }
    int countLogLines(const QString& text) const { return services.CountLogLines(text); }

    QTemporaryDir m_root;
    DefaultCalGuard m_defaultGuard;
    ScriptedPromptsGuard m_prompts;
    RobServicesStandIn services;
    CriticalSectionWrapper m_calLock;
    ZKCalDataMap m_map;
    std::unique_ptr<RobInterface> m_robInterface;
    RobInterface* ri = nullptr;
    int quitRequests = 0;
};
