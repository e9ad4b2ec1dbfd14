/*
 * Keeps the link, crib-sheet, folder, info and owed-answer state of an instrument interface. A
 * crib sheet's ids go in through Start and come out once through Finish. The info store copies
 * packets in and out under its lock, so no caller holds a reference into it. The owed answers have
 * no lock of their own.
 */
#include "qorcore/link/process/KVInstState.h"

#include "qorcore/link/process/KVIBHeartbeat.h"

#include <QSettings>
#include <algorithm>

KVInstHostConnection::KVInstHostConnection(KVInstBase* owner)
    : quickSock(owner), heartbeat(new KVIBHeartbeat(owner), &LinkHeartbeat::DeleteLater<KVIBHeartbeat>)
{}

KVInstHostConnection::~KVInstHostConnection()
{
    // Not inside a notification here: delete at once.
    std::unique_ptr<KVIBHeartbeat> closing(heartbeat.release());
    if (closing)
        closing->disconnect();
}

void KVInstCribHandshake::Start(qint32 firstId, qint32 secondId)
{
    m_pending = true;
    m_firstId = firstId;
    m_secondId = secondId;
}

bool KVInstCribHandshake::Finish(qint32& firstId, qint32& secondId)
{
    if (!m_pending)
        return false;
    m_pending = false;
    firstId = m_firstId;
    secondId = m_secondId;
    return true;
}

std::unique_ptr<QSettings> KVInstFolders::OpenHostProfile() const
{
    return hostProfileFile.isEmpty()
               ? std::make_unique<QSettings>(QStringLiteral("Quorvane"), QStringLiteral("Meridex"))
               : std::make_unique<QSettings>(hostProfileFile, QSettings::IniFormat);
}

void KVInstInfoStore::Store(const KVIPInfo& packet)
{
    CriticalSectionLock lock(m_lock);
    m_info = packet;
    m_valid = true;
}

KVIPInfo KVInstInfoStore::Get() const
{
    CriticalSectionLock lock(m_lock);
    return m_info;
}

SignificantDigits KVInstInfoStore::Digits() const
{
    CriticalSectionLock lock(m_lock);
    return m_info.m_digits;
}

// Unlike Get, which gives a default packet before the first Store, this reports that case and
// leaves info untouched.
bool KVInstInfoStore::Latest(KVIPInfo& info) const
{
    CriticalSectionLock lock(m_lock);
    if (!m_valid)
        return false;
    info = m_info;
    return true;
}

bool KVInstOwedAnswers::Take(const CRuntimeClass* cls)
{
    const auto owed = std::find(m_classes.begin(), m_classes.end(), cls);
    if (owed == m_classes.end())
        return false;
    m_classes.erase(owed);
    return true;
}

// IsKindOf lets a derived answer settle the debt too, whereas Take needs the exact class.
void KVInstOwedAnswers::Settle(const CObject& object)
{
    const auto owed = std::find_if(m_classes.begin(), m_classes.end(),
                                   [&](const CRuntimeClass* cls) { return object.IsKindOf(cls); });
    if (owed != m_classes.end())
        m_classes.erase(owed);
}
