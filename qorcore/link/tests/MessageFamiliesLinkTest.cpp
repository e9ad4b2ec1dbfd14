// A batch that mixes message families crosses the real link on loopback: each object arrives as an object of the
// same class with the same stored form, in the order it was sent.
#include "LinkTestUtil.h"

#include "ArchiveBytes.h"

#include "qorcore/link/messages/KVIPAutoMeasProximity.h"
#include "qorcore/link/messages/KVIPCribSheet.h"
#include "qorcore/link/messages/KVIPGeom.h"
#include "qorcore/link/messages/KVIPLRSelfTest.h"
#include "qorcore/link/messages/KVIPMeasData.h"
#include "qorcore/link/messages/KVIPMeasurement.h"
#include "qorcore/link/messages/KVIRCStatusTracker.h"
#include "qorcore/link/messages/KVMBMessages.h"
#include "qorcore/link/transport/QuickSock.h"
#include "qorcore/link/transport/QuickSockListen.h"

#include <gtest/gtest.h>
#include <memory>
#include <vector>

using namespace linktest;

namespace {

// Sends seven messages of different classes, some with nested contents, from one socket to another
// in a single call and compares the two ends. The receiving socket gets its decoded items through
// ProcessPacketItem, which appends them to a list, so a list position stands for the order of
// arrival. The receiver must be listening before the sender is given its port. The sent objects
// must outlive the final comparison, because the batch holds plain pointers and the sent list
// keeps ownership.
class CollectingSock : public QuickSock
{
public:
    CollectingSock() { SetLinkSettings(loopbackSettings()); }

    bool ProcessPacketItem(std::unique_ptr<CObject>& item, const QuickHeader*) override
    {
        // Moving the pointer out takes ownership, so the object is still there to compare after
        // the call returns.
        received.push_back(std::move(item));
        return true;
    }

    std::vector<std::unique_ptr<CObject>> received;
};

} // namespace

TEST(MessageFamiliesOverTheLink, AMixedBatchArrivesWhole)
{
    CollectingSock receiver;
    // Port 0 leaves the choice of a free port to the system, so the sender can take the number
    // from GetListeningAddress only once listening has begun.
    receiver.SetListeningPort(0);
    ASSERT_EQ(receiver.ListenForPackets(std::make_unique<QuickSockListen>()), 1);

    std::vector<std::unique_ptr<CObject>> sent;

    auto measurement = std::make_unique<KVIPMeasurement>();
    measurement->m_text1 = QStringLiteral("P1");
    auto point = std::make_unique<KVIPMeasDataXYZ>();
    point->m_point = Vector(1.5, -2.0, 3.25);
    measurement->m_measData.Add(std::move(point));
    // A second class in the same array makes the nested elements depend on their own class tags.
    measurement->m_measData.Add(std::make_unique<KVIPTemperature>());
    sent.push_back(std::move(measurement));

    auto geometry = std::make_unique<KVIPGeomArray>();
    auto sphere = std::make_unique<KVIPGeomSphere>();
    sphere->m_center = Vector(10, 20, 30);
    geometry->AddSphere(std::move(sphere));
    sent.push_back(std::move(geometry));

    auto proximity = std::make_unique<KVIPAutoMeasProximity>();
    proximity->AddPoint(QStringLiteral("N1"), Vector(0, 0, 1));
    sent.push_back(std::move(proximity));

    sent.push_back(std::make_unique<KVIRCStatusTracker>());
    sent.push_back(std::make_unique<KVMBMachineTransformAndWorkingFrame>());
    sent.push_back(std::make_unique<KVIPLRSelfTestResults>());
    sent.push_back(std::make_unique<KVIPCribSheet>());

    std::vector<const CObject*> batch;
    for (const auto& object : sent)
        batch.push_back(object.get());

    CollectingSock sender;
    sender.SetDestinationAddress(SockAddress(QStringLiteral("127.0.0.1"), receiver.GetListeningAddress().GetPort()));
    ASSERT_EQ(aside([&] { return sender.SendPackets(batch); }), 1);

    // The sizes must agree before the loop, which uses one index for both lists.
    ASSERT_EQ(receiver.received.size(), sent.size());
    for (size_t i = 0; i < sent.size(); ++i) {
        const CObject& out = *sent[i];
        ASSERT_TRUE(receiver.received[i]) << i;
        CObject& in = *receiver.received[i];
        EXPECT_EQ(in.GetRuntimeClass(), out.GetRuntimeClass()) << out.GetRuntimeClass()->m_lpszClassName;
        // Comparing stored bytes covers the stored fields of any class without naming them; the
        // class check above is separate because these bytes carry no tag for the outer object.
        EXPECT_EQ(TestBytes::StoreObject(in), TestBytes::StoreObject(const_cast<CObject&>(out)))
            << out.GetRuntimeClass()->m_lpszClassName;
    }
}
