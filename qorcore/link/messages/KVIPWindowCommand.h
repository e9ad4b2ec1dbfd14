#pragma once
// A window command between the host's main frame and an interface's dialog living in different processes: the
// command number and the native window it names, as the window system passes them between windows of one
// process. The dock commands travel this way in both directions.
#include "platform/CArchive.h"

class KVIPWindowCommand : public CObject
{
    DECLARE_SERIAL(KVIPWindowCommand)
public:
    static constexpr BYTE kVersion = 0;

    KVIPWindowCommand() = default;
    KVIPWindowCommand(quint32 command, qint32 window) : m_command(command), m_window(window) {}
    void Serialize(CArchive& ar) override;

    quint32 m_command = 0;
    // The native window, 32 bits like the host's main window in its sign-on.
    qint32 m_window = 0;
};
