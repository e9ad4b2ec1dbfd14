#pragma once
// A started application with its robot interface, a main window that records what is posted to it, and an active
// calibration of the engine's default model.
#include "TarvixTestSupport.h"

#include "platform/MessageWindow.h"
#include "qorcore/foundation/FreeHelpers.h"
#include "testsupport/LinkTestUtil.h"
#include "tarvix/RobInterface.h"
#include "tarvix/ZKCalDataMap.h"

#include <utility>
#include <vector>

class RobInterfaceFixture : public AppFixture
{
protected:
    static constexpr quint16 kCalId = 5;

    void SetUp() override
    {
        AppFixture::SetUp();
        startApp();
        m_app->CreateRobInterface();
        ri = m_app->m_pRobInterface.get();
        ASSERT_NE(ri, nullptr);
        ri->SetQuitRequest([this] { ++quitRequests; });
        window = std::make_unique<MessageWindow>(QStringLiteral("main"), [this](unsigned m, quint64 w, qint64) {
            posted.emplace_back(m, w);
        });
        m_app->SetMainWindow(window.get());
        m_app->SetRobotStatusHandler([this](const QString& text) { statusTexts << text; });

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
        // The robot interface goes before the window it posts to.
        m_app->CleanUp();
        m_app->SetMainWindow(nullptr);
    }

    ZKCalDataMap& map() { return *m_app->m_pCalDataMap; }
    ZKCalibration& active() { return map().ActiveCal(); }
    Manipulator& model() { return active().Model(); }

    // Messages posted to the main window so far (delivered by running the event loop briefly).
    std::vector<std::pair<unsigned, quint64>> deliveredPosts()
    {
        QCoreApplication::processEvents();
        return posted;
    }

    RobInterface* ri = nullptr;
    std::unique_ptr<MessageWindow> window;
    std::vector<std::pair<unsigned, quint64>> posted;
    QStringList statusTexts;
    int quitRequests = 0;
};
