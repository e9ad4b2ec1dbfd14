#pragma once
// The simulated host's side towards machine processes and portal clients. Commands (one text line each) send the
// host's machine commands to the logged-on machine process, or portal machine commands to the portal client that
// announced itself; what the machine side answers is reported as one line each.
//
//   mcmd actuators <v>...             drive to actuator values
//   mcmd frame <x> <y> <z> [<rx> <ry> <rz>]   drive to a frame
//   mcmd named <position>             drive to a named position
//   mcmd path [<x> <y> <z>]...        drive through a path of frames
//   mcmd transform <x> <y> <z> [<rx> <ry> <rz>]   the machine's transform (working frame: none)
//   mcmd setparam <name> <value>      set a machine parameter
//   mcmd getparam <name>              ask for a machine parameter
//   mcmd status                       ask for the machine's state now
//   portal named <position> [report]  portal command: drive to a named position
//   portal frame <x> <y> <z> [<rx> <ry> <rz>] [report]   portal command: drive to a frame
//
// "step=<id>" anywhere on a line puts a completion result with that id before the command, in the same batch,
// as the host does for a measurement-plan step; "report" asks the portal client to report the frame back.
#include "qorcore/link/transport/SockAddress.h"

#include <QString>
#include <QStringList>
#include <functional>

class CObject;
class QuickHeader;
class QuickSock;

class MachineHost
{
public:
    MachineHost(QuickSock& sock, std::function<void(const QString&)> report);

    // Handles a "mcmd" or "portal" line (split into words); the machine client is the logged-on process, or null.
    // False when the line is not one of these commands.
    bool Command(const QStringList& words, const SockAddress* machine);
    // Reports a received object that only the machine side sends, and takes note of a portal client's address;
    // false when the object is none of these.
    bool OnPacket(const CObject& object, const QuickHeader* header);

private:
    void Send(const std::vector<const CObject*>& batch, const SockAddress* to, const QString& what);

    QuickSock& m_sock;
    std::function<void(const QString&)> m_report;
    SockAddress m_portal;
    bool m_hasPortal = false;
};
