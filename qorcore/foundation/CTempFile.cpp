#include "qorcore/foundation/CTempFile.h"

#include "platform/CTime.h"
#include "qorcore/foundation/QorFormat.h"

#include <QDir>
#include <QFile>

#include <cerrno>
#include <ctime>
#include <fcntl.h>
#include <unistd.h>

unsigned CTempFile::m_nextSeq = 0;
std::mutex CTempFile::m_nextSeqLock;

namespace {

// Milliseconds since the system started, as a signed 32-bit number (it wraps after about 24.8 days).
int TickCount()
{
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    const unsigned long long ms = static_cast<unsigned long long>(ts.tv_sec) * 1000ULL + ts.tv_nsec / 1000000;
    return static_cast<int>(static_cast<unsigned>(ms));
}

}  // namespace

CTempFile::CTempFile(const QString& prefix, const QString& extension, const bool& deleteOnDestruction)
    : m_deleteOnDestruction(deleteOnDestruction)
{
    const QString pre = prefix.isNull() ? QStringLiteral("TMP") : prefix;
    const QString ext = extension.isNull() ? QStringLiteral("tmp") : extension;
    QString folder = QDir::tempPath();
    if (folder.isEmpty() || folder.size() > 520)
        folder = QStringLiteral("/tmp");
    if (!folder.endsWith(QLatin1Char('/')))
        folder += QLatin1Char('/');

    // The name is predictable, so the file is made with exclusive creation: a name somebody else took (or a link
    // planted under it) is never opened; the next sequence number is tried instead.
    for (int attempt = 0; attempt < 1000; ++attempt) {
        unsigned seq = 0;
        {
            std::lock_guard<std::mutex> lock(m_nextSeqLock);
            seq = m_nextSeq++;
        }
        const CTime now = CTime::GetCurrentTime();
        m_pathName = QorFormat(QStringLiteral("%s%s-%04d%02d%02d-%02d%02d%02d-%d-%d.%s"), folder, pre, now.GetYear(),
                               now.GetMonth(), now.GetDay(), now.GetHour(), now.GetMinute(), now.GetSecond(),
                               TickCount(), seq, ext);
        const int fd = ::open(QFile::encodeName(m_pathName).constData(), O_CREAT | O_EXCL | O_RDWR | O_CLOEXEC, 0600);
        if (fd >= 0) {
            ::close(fd);
            m_created = true;
            return;
        }
        if (errno != EEXIST)
            return;
    }
}

CTempFile::~CTempFile()
{
    if (m_deleteOnDestruction && !m_pathName.isEmpty())
        QFile::remove(m_pathName);
}
