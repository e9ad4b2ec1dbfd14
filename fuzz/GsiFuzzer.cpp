// Feeds arbitrary bytes to the GSI measurement reader, as a file and line by line. A file that gives no point
// must leave the caller's points as they were; every point read must carry finite numbers.
#include "FuzzSupport.h"

#include "qorcore/foundation/LeicaGSIProcessor.h"

#include <cmath>

namespace {

bool Finite(const LeicaGSIProcessor::GSINameVector& p)
{
    return std::isfinite(p.m_horizontalAngle) && std::isfinite(p.m_verticalAngle) && std::isfinite(p.m_slopeDistance)
        && std::isfinite(p.m_easting) && std::isfinite(p.m_northing) && std::isfinite(p.m_height);
}

} // namespace

void WriteSeeds(const fuzz::SeedFolder& seeds)
{
    seeds.Add(QStringLiteral("short.gsi"), "110001+000000P1 21.322+10000000 22.323+09000000 31..00+00001000\r\n"
                                           "110002+00000002 81..01+00001000 82..06+00010000 83..17+00010000\r\n"
                                           "410003+00000005 42....+00000001\r\n");
    seeds.Add(QStringLiteral("long.gsi"), "*110001+00000000PILLAR07 21.324+0000000018000000 "
                                          "81..00+0000005000000000 83..08-0000000000100000\r\n");
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes = fuzz::Bytes(data, size);
    LeicaGSIProcessor gsi;
    LeicaGSIProcessor::GSINamedVectorArray points;
    auto kept = std::make_unique<LeicaGSIProcessor::GSINameVector>();
    kept->m_name = QStringLiteral("kept");
    points.Add(std::move(kept));
    if (gsi.Import(fuzz::ScratchFile(QStringLiteral("input.gsi"), bytes), points)) {
        for (LeicaGSIProcessor::GSINamedVectorArray::size_type i = 0; i < points.GetSize(); ++i)
            if (!Finite(points[i]))
                fuzz::Fail("a point read with a number that is not finite");
    } else if (points.GetSize() != 1 || points[0].m_name != QLatin1String("kept")) {
        fuzz::Fail("a failed import changed the points in use");
    }
    LeicaGSIProcessor::GSINameVector point;
    gsi.ProcessGSI(QString::fromLatin1(bytes), point);
    return 0;
}
