#pragma once
// A named object shared between processes, used to learn whether another process (or another object of this
// process) made an object of the same name first. It lives while some holder keeps it; a process that ends
// releases its hold.
#include <QString>

class CMutexObj
{
public:
    explicit CMutexObj(const QString& name);
    ~CMutexObj();
    CMutexObj(const CMutexObj&) = delete;
    CMutexObj& operator=(const CMutexObj&) = delete;

    int WasAlreadyCreated() const { return m_alreadyExisted; }

    // The per-user folder (mode 0700) that holds the files behind named objects; empty when none can be made.
    static QString RuntimeFolder();
    // The file of a named object of the given kind; empty when there is no runtime folder.
    static QString NamedObjectPath(const QString& kind, const QString& name);

private:
    int m_fd = -1;
    int m_alreadyExisted = 0;
};
