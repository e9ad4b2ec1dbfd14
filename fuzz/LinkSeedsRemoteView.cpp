// Seeds of the packet-batch fuzzer for remote window viewing: each message a viewer or a watched window sends, as
// the batch it travels in (header first), and one batch mixing them.
#include "LinkSeeds.h"

#include "qorcore/link/transport/PacketBatchCodec.h"
#include "qorcore/link/transport/QuickHeader.h"
#include "qorcore/link/messages/RemoteWndMessages.h"
#include "qorcore/link/messages/ScreenShotMessages.h"

#include <memory>

namespace {

void WriteRemoteViewSeeds(const fuzz::SeedFolder& seeds)
{
    const QuickHeader header(SockAddress(QStringLiteral("127.0.0.1"), 40000));
    const auto add = [&](const char* name, const CObject& object) {
        seeds.Add(QString::fromLatin1(name), PacketBatchCodec::Encode({ &header, &object }));
    };

    const RemoteWndIdentifier identifier(QStringLiteral("Cell monitor"), 3);
    add("RemoteWndIdentifier", identifier);
    const RemoteWndListRequest request;
    add("RemoteWndListRequest", request);
    RemoteWndListResponse list;
    list.m_jobName = QStringLiteral("job");
    list.m_identifiers.AddCopy(identifier);
    list.m_identifiers.Add(std::make_unique<RemoteWndIdentifier>(QStringLiteral("Trajectory"), 4));
    add("RemoteWndListResponse", list);
    const RemoteWndConnection opened(QStringLiteral("127.0.0.1"), 40001, 0);
    add("RemoteWndConnection", opened);
    const RemoteWndConnection closed(QStringLiteral("127.0.0.1"), 40001, 1);
    const ScreenShotACK ack;

    seeds.Add(QStringLiteral("remoteview-mixed"),
              PacketBatchCodec::Encode({ &header, &request, &list, &ack, &closed }));
}

const LinkSeeds::Registrar remoteViewSeeds(WriteRemoteViewSeeds);

} // namespace
