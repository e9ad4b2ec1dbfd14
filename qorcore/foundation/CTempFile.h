#pragma once
// A unique temporary file in the user's temporary folder, created empty at once (exclusively, readable by the
// user alone) and optionally deleted when the object goes.
#include <QString>

#include <mutex>

class CTempFile
{
public:
    CTempFile(const QString& prefix = QString(), const QString& extension = QString(),
              const bool& deleteOnDestruction = true);
    CTempFile(const CTempFile& other) = default;
    CTempFile& operator=(const CTempFile& other) = default;
    virtual ~CTempFile();

    QString GetPathName() const { return m_pathName; }
    // False when no file could be created under any free name; the name is still given.
    bool WasCreated() const { return m_created; }

private:
    bool m_deleteOnDestruction = true;
    QString m_pathName;
    bool m_created = false;

    static unsigned m_nextSeq;
    static std::mutex m_nextSeqLock;
};
