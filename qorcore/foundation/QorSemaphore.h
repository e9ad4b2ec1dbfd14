#pragma once
// A named counting semaphore shared between processes: at most count holders of the same name at a time. The
// constructor tries to take one slot without waiting; the destructor gives it back. A process that ends gives
// its slot back too.
#include <QString>

#include <memory>

class CMutexObj;

class QorSemaphore
{
public:
    QorSemaphore(const QString& name, const long& count);
    ~QorSemaphore();
    QorSemaphore(const QorSemaphore&) = delete;
    QorSemaphore& operator=(const QorSemaphore&) = delete;

    int GrantedAccess() const { return m_granted; }
    int WasAlreadyCreated() const { return m_alreadyExisted; }

private:
    std::unique_ptr<CMutexObj> m_existence;
    int m_slotFd = -1;
    int m_granted = 0;
    int m_alreadyExisted = 0;
};
