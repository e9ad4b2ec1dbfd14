#pragma once
// The header of a batch: the sender's own listening address, so that the receiver knows where to answer.
#include "qorcore/link/transport/SockAddress.h"

class QuickHeader : public CObject
{
    DECLARE_SERIAL(QuickHeader)
public:
    QuickHeader() = default;
    explicit QuickHeader(const SockAddress& address) : m_address(address) {}
    QuickHeader(const QuickHeader& other) : CObject(other), m_address(other.m_address) {}
    virtual QuickHeader& operator=(const QuickHeader& other);

    const SockAddress& GetAddress() const { return m_address; }
    SockAddress& GetAddress() { return m_address; }
    void SetAddress(const SockAddress& address) { m_address = address; }

    void Serialize(CArchive& ar) override;

private:
    SockAddress m_address;
};
