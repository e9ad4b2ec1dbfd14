#pragma once
// The messages between a program whose windows may be watched and its viewers: a viewer asks for the list of
// watchable windows, answers with the ones it wants, and each window announces (or ends) its own connection to the
// viewer. The images themselves travel as screenshot messages.
#include "platform/CArchive.h"
#include "qorcore/foundation/QorObArray.h"

#include <QString>

// Names one watchable window of a program.
class RemoteWndIdentifier : public CObject
{
    DECLARE_SERIAL(RemoteWndIdentifier)
public:
    static constexpr BYTE kVersion = 0;

    RemoteWndIdentifier() = default;
    RemoteWndIdentifier(const QString& name, int id) : m_name(name), m_id(id) {}
    RemoteWndIdentifier(const RemoteWndIdentifier& other) : CObject(other), m_name(other.m_name), m_id(other.m_id) {}
    // Virtual, so that copies made through an owning list keep every field.
    virtual RemoteWndIdentifier& operator=(const RemoteWndIdentifier& other);

    void Serialize(CArchive& ar) override;

    QString m_name;
    int m_id = 0;
};

// A viewer asks for the list of watchable windows.
class RemoteWndListRequest : public CObject
{
    DECLARE_SERIAL(RemoteWndListRequest)
public:
    static constexpr BYTE kVersion = 0;
    void Serialize(CArchive& ar) override;
};

// The list of watchable windows; a viewer sends the same message back naming the windows it wants to watch.
class RemoteWndListResponse : public CObject
{
    DECLARE_SERIAL(RemoteWndListResponse)
public:
    static constexpr BYTE kVersion = 0;

    RemoteWndListResponse() = default;
    RemoteWndListResponse(const RemoteWndListResponse&) = delete;
    RemoteWndListResponse& operator=(const RemoteWndListResponse&) = delete;
    void Serialize(CArchive& ar) override;

    QString m_jobName;
    QorObArray<RemoteWndIdentifier> m_identifiers;
};

// A watched window tells its viewer where the window listens for acknowledgements, or that the watch has ended;
// a viewer sends it with the closing flag to end its watch.
class RemoteWndConnection : public CObject
{
    DECLARE_SERIAL(RemoteWndConnection)
public:
    static constexpr BYTE kVersion = 1;

    RemoteWndConnection() = default;
    RemoteWndConnection(const QString& address, int port, int closing)
        : m_address(address), m_port(port), m_closing(closing)
    {}
    void Serialize(CArchive& ar) override;

    QString m_address;
    int m_port = 0;
    int m_closing = 0; // since version 1: 0 the connection opened, 1 it closed
};
