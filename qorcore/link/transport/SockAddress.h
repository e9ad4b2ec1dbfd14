#pragma once
// An IPv4 end point of the packet link: the address text (dotted address or host name, as given) and a port.
#include "platform/CArchive.h"

#include <QString>

class SockAddress : public CObject
{
    DECLARE_SERIAL(SockAddress)
public:
    SockAddress() = default;
    SockAddress(const QString& computer, quint32 port) : m_computer(computer), m_port(port) {}
    SockAddress(const SockAddress& other) : CObject(other), m_computer(other.m_computer), m_port(other.m_port) {}
    SockAddress& operator=(const SockAddress& other);
    SockAddress(SockAddress&& other) noexcept = default;
    SockAddress& operator=(SockAddress&& other) noexcept = default;

    void Set(const QString& computer, quint32 port);
    void SetComputer(const QString& computer) { m_computer = computer; }
    const QString& GetComputer() const { return m_computer; }
    void SetPort(quint32 port) { m_port = port; }
    quint32 GetPort() const { return m_port; }

    // Equal ports, and address texts equal when blanks are removed and letter case is ignored.
    bool operator==(const SockAddress& other) const;
    bool operator!=(const SockAddress& other) const { return !(*this == other); }

    void Serialize(CArchive& ar) override;
    void Debug() const {}

private:
    QString m_computer;
    quint32 m_port = 0;
};
