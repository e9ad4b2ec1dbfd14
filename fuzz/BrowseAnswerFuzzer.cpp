// Feeds arbitrary datagrams to the browse tree's reader of identification answers. Beyond "no crash, no leak": an
// answer it accepts has only plain texts, the ones that reach the user's screen and the caller.
#include "FuzzSupport.h"

#include "qorcore/link/services/BroadcastTools.h"
#include "qorcore/ui/BrowseAnswer.h"

void WriteSeeds(const fuzz::SeedFolder& seeds)
{
    CIDResponse answer;
    answer.m_type = 7;
    answer.m_version = 1;
    answer.m_name = QStringLiteral("Scanner");
    answer.m_port = 6008;
    answer.m_computer = QStringLiteral("pc");
    answer.m_extra = QStringLiteral("Cell 2");
    seeds.Add(QStringLiteral("answer"), CBTTransmitter::Encode(answer));
    answer.m_unavailable = 1;
    answer.m_name = QStringLiteral("Bus\u00ff");
    seeds.Add(QStringLiteral("answer-in-use"), CBTTransmitter::Encode(answer));
    seeds.Add(QStringLiteral("request"), CBTTransmitter::Encode(CIDRequest(7, 1)));
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    CIDResponse answer;
    QString why;
    if (BrowseAnswer::Read(fuzz::Bytes(data, size), answer, why) == BrowseAnswer::Check::Answer
        && !(BrowseAnswer::IsPlainText(answer.m_name) && BrowseAnswer::IsPlainText(answer.m_computer)
             && BrowseAnswer::IsPlainText(answer.m_extra)))
        fuzz::Fail("an answer with texts that are not plain text was accepted");
    return 0;
}
