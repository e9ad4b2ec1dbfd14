#pragma once
// Answers password requests of the zip layer with the password the caller gave. Reference counted (the count is
// changed atomically, since the archive code may hold it from other threads); it deletes itself when the last
// reference is released, so it always lives on the heap (Create).
#include <QByteArray>
#include <atomic>

class QorPkwarePwdListener
{
public:
    static constexpr int kInterfaceNumber = 27;
    static constexpr int kAnswered = 0;
    static constexpr int kNoAnswer = 3;
    static constexpr unsigned kMaxAttempt = 3;

    // A new listener holding one reference, that of its maker.
    static QorPkwarePwdListener* Create() { return new QorPkwarePwdListener; }

    int AddRef();
    // At 0 the object is destroyed and 0 is returned; otherwise the new count, never below 0.
    int Release();
    // The object itself for interface number 27, else null.
    QorPkwarePwdListener* QueryInterface(int interfaceNumber);

    // The password, as UTF-8.
    void SetPassword(const QByteArray& password) { m_password = password; }
    bool HasPassword() const { return !m_password.isEmpty(); }

    // A password request: the stored password is given when there is one, the attempt is at most 3, and either
    // flags bit 0 is set on the first attempt, or flags bit 0 is clear while flags bit 1 and options bit 0 are set.
    // Answers 0 with the password in reply, else 3.
    int OnPasswordRequest(void* unused, int request, unsigned flags, unsigned options, unsigned attempt,
                          QByteArray& reply) const;

private:
    QorPkwarePwdListener() = default;
    ~QorPkwarePwdListener() = default;

    std::atomic<int> m_refCount{ 1 };
    QByteArray m_password;
};
