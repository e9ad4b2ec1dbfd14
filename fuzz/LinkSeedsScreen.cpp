// Seeds of the packet-batch fuzzer for the portal, screenshot, chart and picture messages: one batch per class
// with filled values, and one batch mixing them.
#include "LinkSeeds.h"

#include "qorcore/foundation/ScreenAreaPacking.h"
#include "qorcore/link/messages/KVIPChart.h"
#include "qorcore/link/messages/KVIPImage.h"
#include "qorcore/link/transport/PacketBatchCodec.h"
#include "qorcore/link/messages/PortalMessages.h"
#include "qorcore/link/messages/ScreenShotMessages.h"

#include <memory>

namespace {

// Gives six pixels of different colours: red follows the column and green the row, so pixel (2, 1)
// is (160, 120, 200).
QImage Picture()
{
    // QImage leaves new pixels uninitialised, so the loops must cover the whole 3 by 2 area, or
    // the seeds would hold stray memory.
    QImage picture(3, 2, QImage::Format_RGB32);
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            picture.setPixel(x, y, qRgb(80 * x, 120 * y, 200));
    return picture;
}

void WriteScreenSeeds(const fuzz::SeedFolder& seeds)
{
    // Encodes at the moment of the call, so an object's fields must be set before it is added;
    // later changes reach only batches encoded afterwards.
    const auto add = [&](const char* name, const CObject& object) {
        seeds.Add(QString::fromLatin1(name), PacketBatchCodec::Encode({ &object }));
    };

    KVPPEstablishClient client;
    client.m_clientName = QStringLiteral("portal");
    add("KVPPEstablishClient", client);
    KVPPMachineCommand command;
    command.m_namedPosition = 1;
    command.m_positionName = QStringLiteral("home");
    add("KVPPMachineCommand", command);
    KVPPAddInstrument instrument;
    instrument.m_short1 = 3;
    instrument.m_long5 = 9;
    add("KVPPAddInstrument", instrument);
    KVPPFileOperations files;
    files.m_text = QStringLiteral("plan.txt");
    add("KVPPFileOperations", files);
    KVPPForceMPTermination stop;
    add("KVPPForceMPTermination", stop);
    // Holds two packets of different classes, so its batch carries objects nested inside another
    // object.
    KVPPInstPacket container;
    container.m_value2 = 4;
    container.m_packets.Add(std::make_unique<KVPPForceMPTermination>());
    container.m_packets.Add(std::make_unique<KVPPFileOperations>());
    add("KVPPInstPacket", container);
    KVPPMoveBlob blob;
    blob.m_name = QStringLiteral("blob");
    add("KVPPMoveBlob", blob);
    KVPPRunMP run;
    run.m_name = QStringLiteral("plan");
    run.m_arguments = QStringLiteral("x=1");
    add("KVPPRunMP", run);
    KVPPViewControl view;
    view.m_text = QStringLiteral("view");
    add("KVPPViewControl", view);

    ScreenShotRequest request;
    request.m_text = QStringLiteral("window");
    add("ScreenShotRequest", request);
    ScreenShotACK ack;
    add("ScreenShotACK", ack);
    const CDC dc(Picture());
    CImagePacker packer;
    // The rectangle spans the whole of Picture(); keep the two sizes in step. Packing comes before
    // both uses of packer, as a batch of its own and as the contents of shot.
    packer.PackFromDC(&dc, QRect(0, 0, 3, 2));
    add("CImagePacker", packer);
    ScreenShotImage shot;
    shot.SetContents(packer);
    add("ScreenShotImage", shot);

    WiggleOptBullseyeTransport bullseye;
    bullseye.m_list.Add(QStringLiteral("axis"));
    add("WiggleOptBullseyeTransport", bullseye);
    WiggleOptIndivXMovingRTransport moving;
    add("WiggleOptIndivXMovingRTransport", moving);
    WiggleOptRunTransport runTransport;
    add("WiggleOptRunTransport", runTransport);
    // Combines an attached image, 2 by 3 data and a nested transport in one object, so a single
    // seed carries all three parts.
    KVIPChart chart;
    chart.m_chartType = KVIPChart::kImageChartType;
    chart.m_image.Attach(Picture());
    chart.GetData().FillRandom(2, 3);
    chart.GetTransports().Add(std::make_unique<WiggleOptBullseyeTransport>());
    add("KVIPChart", chart);
    KVIPImage image;
    image.m_text1 = QStringLiteral("picture");
    image.m_image.Attach(Picture());
    add("KVIPImage", image);

    // Takes the addresses of objects filled above, which is why they are named locals that live to
    // the end of the function.
    seeds.Add(QStringLiteral("screen-mixed"),
              PacketBatchCodec::Encode({ &request, &shot, &ack, &container, &chart, &run }));
}

// Nothing uses this object by name: constructing it registers the writer, which the packet-batch
// fuzzer's WriteSeeds reaches through LinkSeeds::Writers().
const LinkSeeds::Registrar screenSeeds(WriteScreenSeeds);

} // namespace
