/*
 * Keeps a reference count that ends the object's life, and decides from the flags of a password
 * request whether the stored password is handed out.
 */
#include "qorcore/foundation/QorPkwarePwdListener.h"

int QorPkwarePwdListener::AddRef()
{
    return ++m_refCount;
}

int QorPkwarePwdListener::Release()
{
    // A failed exchange reloads current, so the loop retries with the fresh count. Afterwards
    // current is the count before this release; only the thread that took it from 1 to 0 deletes.
    int current = m_refCount.load();
    while (current > 0 && !m_refCount.compare_exchange_weak(current, current - 1)) {
    }
    if (current <= 0)
        return 0;
    if (current == 1) {
        delete this;
        return 0;
    }
    return current - 1;
}

QorPkwarePwdListener* QorPkwarePwdListener::QueryInterface(int interfaceNumber)
{
    return interfaceNumber == kInterfaceNumber ? this : nullptr;
}

int QorPkwarePwdListener::OnPasswordRequest(void*, int, unsigned flags, unsigned options, unsigned attempt,
                                            QByteArray& reply) const
{
    if (m_password.isEmpty() || attempt > kMaxAttempt)
        return kNoAnswer;
    const bool firstTry = (flags & 1u) && attempt == 0;
    const bool asked = !(flags & 1u) && (flags & 2u) && (options & 1u);
    if (!firstTry && !asked)
        return kNoAnswer;
    reply = m_password;
    return kAnswered;
}
