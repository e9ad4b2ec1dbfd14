#pragma once
// The machine's primary IPv4 address and the commands that change how its adapter gets one: a fixed address and
// mask, or an address from the network's DHCP server. Commands run through a runner that tests replace; the
// runner starts a program with an argument vector, never through a shell.
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

struct PrimaryIPv4
{
    quint32 address = 0;  // network byte order, as in a socket address
    quint32 mask = 0;     // network byte order
    bool isStatic = true; // false when the address was leased (it expires), as DHCP gives them
    QString adapter;      // the interface that holds it ("eth0")
};

// The first primary IPv4 address (not a secondary one, not loopback, not still being checked for duplicates) of
// an interface whose link is up. False when there is none.
bool ReadPrimaryIPv4(PrimaryIPv4& primary);

class CommandRunner
{
public:
    virtual ~CommandRunner() = default;
    // Runs the program (the first element, looked up on the path) with the other elements as its arguments and
    // waits for it; returns its exit code, or -1 when it could not be started or did not end normally. output
    // receives what it wrote.
    virtual int Run(const QStringList& command, QString& output) = 0;
};

// Runs the commands as real processes.
class ProcessCommandRunner : public CommandRunner
{
public:
    int Run(const QStringList& command, QString& output) override;
};

// The prefix length of a contiguous mask given in host byte order (255.255.255.0 -> 24); -1 when its ones are not
// contiguous.
int MaskPrefixLength(quint32 hostOrderMask);
// "a.b.c.d" of an address in host byte order.
QString DottedAddress(quint32 hostOrderAddress);

// The commands that give the adapter a fixed address (host byte order): its global IPv4 addresses are removed and
// the new one added. Empty when the mask is not contiguous.
std::vector<QStringList> StaticIPv4Commands(const QString& adapter, quint32 hostOrderAddress, quint32 hostOrderMask);
// The command that has the adapter ask the DHCP server for an address (which also brings the name servers).
std::vector<QStringList> DhcpIPv4Commands(const QString& adapter);

// Runs the commands in order and stops at the first one that fails; failure then describes it (the command, its
// exit code and its output).
bool RunIPv4Commands(CommandRunner& runner, const std::vector<QStringList>& commands, QString& failure);
