#pragma once
// A measuring host that records the requests the calibration application sends it and answers them through the
// base: each measurement request with a result named "calPose<index>", each frame request with the host's frame.
// Tests of either end of the calibration link use it as the other end.
#include "testsupport/LinkTestUtil.h"

#include "qorcore/link/messages/ZKRequestFrame.h"
#include "qorcore/link/messages/ZKRequestMeasurement.h"
#include "qorcore/link/process/ZKMachineBase.h"

#include <QList>
#include <QStringList>

class RecordingHost : public ZKMachineBase
{
public:
    RecordingHost() { GetQuickSock().SetLinkSettings(linktest::loopbackSettings()); }

    void OnZKRequestMeasurement(const ZKRequestMeasurement& request) override
    {
        calls << QStringLiteral("measure %1").arg(request.m_poseIndex);
        requests << request.m_poseIndex;
        if (answer)
            ZKMachineBase::OnZKRequestMeasurement(request);
    }
    void OnZKRequestFrame(const ZKRequestFrame& request) override
    {
        calls << QStringLiteral("frame %1").arg(request.m_unitsScale);
        ZKMachineBase::OnZKRequestFrame(request);
    }

    QStringList calls;   // every request in the order it came
    QList<int> requests; // the pose index of each measurement request
    bool answer = true;  // false: measurement requests are recorded but left unanswered
};
