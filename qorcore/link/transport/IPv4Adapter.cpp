#include "qorcore/link/transport/IPv4Adapter.h"

#include "qorcore/foundation/FreeHelpers.h"

#include <QStandardPaths>

#include <arpa/inet.h>
#include <cstring>
#include <linux/if_addr.h>
#include <linux/netlink.h>
#include <linux/rtnetlink.h>
#include <net/if.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// Closes the descriptor on every way out.
class Descriptor
{
public:
    explicit Descriptor(int fd) : m_fd(fd) {}
    ~Descriptor()
    {
        if (m_fd >= 0)
            ::close(m_fd);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int get() const { return m_fd; }

private:
    int m_fd;
};

bool LinkIsUp(const QString& adapter)
{
    const Descriptor probe(::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0));
    ifreq request{};
    const QByteArray name = adapter.toLocal8Bit();
    if (probe.get() < 0 || name.size() >= qsizetype(sizeof request.ifr_name))
        return false;
    std::memcpy(request.ifr_name, name.constData(), size_t(name.size()));
    if (::ioctl(probe.get(), SIOCGIFFLAGS, &request) != 0)
        return false;
    return (request.ifr_flags & IFF_UP) && (request.ifr_flags & IFF_RUNNING);
}

struct AddressEntry
{
    int index = 0;
    quint32 flags = 0;
    int prefix = 0;
    quint32 address = 0; // network byte order
    bool hasAddress = false;
};

// The netlink macros work on mutable pointers only.
AddressEntry ParseAddress(nlmsghdr* message)
{
    auto* info = static_cast<ifaddrmsg*>(NLMSG_DATA(message));
    AddressEntry entry;
    entry.index = int(info->ifa_index);
    entry.flags = info->ifa_flags;
    entry.prefix = info->ifa_prefixlen;
    int length = int(IFA_PAYLOAD(message));
    for (rtattr* attribute = IFA_RTA(info); RTA_OK(attribute, length); attribute = RTA_NEXT(attribute, length)) {
        if (attribute->rta_type == IFA_LOCAL && RTA_PAYLOAD(attribute) == sizeof(quint32)) {
            std::memcpy(&entry.address, RTA_DATA(attribute), sizeof(quint32));
            entry.hasAddress = true;
        } else if (attribute->rta_type == IFA_FLAGS && RTA_PAYLOAD(attribute) == sizeof(quint32)) {
            // The full flag word; the header has room for the lower eight only.
            std::memcpy(&entry.flags, RTA_DATA(attribute), sizeof(quint32));
        }
    }
    return entry;
}

// A usable address: the primary one of its subnet, no longer being checked for duplicates, not loopback, on a
// link that is up.
bool Usable(const AddressEntry& entry, QString& adapter)
{
    if (!entry.hasAddress || (entry.flags & (IFA_F_SECONDARY | IFA_F_TENTATIVE | IFA_F_DADFAILED)))
        return false;
    if ((ntohl(entry.address) >> 24) == 127)
        return false;
    char name[IF_NAMESIZE] = {};
    if (!::if_indextoname(unsigned(entry.index), name))
        return false;
    adapter = QString::fromLocal8Bit(name);
    return LinkIsUp(adapter);
}

} // namespace

bool ReadPrimaryIPv4(PrimaryIPv4& primary)
{
    primary = PrimaryIPv4();
    const Descriptor route(::socket(AF_NETLINK, SOCK_RAW | SOCK_CLOEXEC, NETLINK_ROUTE));
    if (route.get() < 0)
        return false;
    struct
    {
        nlmsghdr header;
        ifaddrmsg body;
    } request{};
    request.header.nlmsg_len = NLMSG_LENGTH(sizeof(ifaddrmsg));
    request.header.nlmsg_type = RTM_GETADDR;
    request.header.nlmsg_flags = NLM_F_REQUEST | NLM_F_DUMP;
    request.header.nlmsg_seq = 1;
    request.body.ifa_family = AF_INET;
    if (::send(route.get(), &request, request.header.nlmsg_len, 0) < 0)
        return false;

    // The kernel lists the addresses interface by interface, each interface's primary address first.
    alignas(nlmsghdr) char buffer[32768];
    for (;;) {
        ssize_t received = ::recv(route.get(), buffer, sizeof buffer, 0);
        if (received <= 0)
            return false;
        for (auto* message = reinterpret_cast<nlmsghdr*>(buffer); NLMSG_OK(message, received);
             message = NLMSG_NEXT(message, received)) {
            if (message->nlmsg_type == NLMSG_DONE || message->nlmsg_type == NLMSG_ERROR)
                return false;
            if (message->nlmsg_type != RTM_NEWADDR)
                continue;
            const AddressEntry entry = ParseAddress(message);
            QString adapter;
            if (!Usable(entry, adapter))
                continue;
            primary.address = entry.address;
            primary.mask = entry.prefix == 0 ? 0 : htonl(~quint32(0) << (32 - entry.prefix));
            primary.isStatic = (entry.flags & IFA_F_PERMANENT) != 0;
            primary.adapter = adapter;
            return true;
        }
    }
}

int ProcessCommandRunner::Run(const QStringList& command, QString& output)
{
    output.clear();
    if (command.isEmpty())
        return -1;
    // The network tools live in the administrator's folders, which are not on every user's path.
    QString program = QStandardPaths::findExecutable(command.first());
    if (program.isEmpty())
        program =
            QStandardPaths::findExecutable(command.first(), { QStringLiteral("/usr/sbin"), QStringLiteral("/sbin") });
    if (program.isEmpty())
        return -1;
    QStringList line = command;
    line.first() = program;
    unsigned long exitCode = 0;
    CStringArray lines;
    if (!RunConsoleAppSilently(line, exitCode, lines))
        return -1;
    for (int i = 0; i < lines.GetSize(); ++i)
        output += lines[i] + QLatin1Char('\n');
    return int(exitCode);
}

int MaskPrefixLength(quint32 hostOrderMask)
{
    const quint32 inverted = ~hostOrderMask;
    // The zeros must all be at the low end: then inverted + 1 is a power of two (or zero for 0.0.0.0).
    if ((inverted & (inverted + 1)) != 0)
        return -1;
    int prefix = 0;
    for (quint32 bits = hostOrderMask; bits; bits <<= 1)
        ++prefix;
    return prefix;
}

QString DottedAddress(quint32 hostOrderAddress)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(hostOrderAddress >> 24)
        .arg((hostOrderAddress >> 16) & 0xFF)
        .arg((hostOrderAddress >> 8) & 0xFF)
        .arg(hostOrderAddress & 0xFF);
}

std::vector<QStringList> StaticIPv4Commands(const QString& adapter, quint32 hostOrderAddress, quint32 hostOrderMask)
{
    const int prefix = MaskPrefixLength(hostOrderMask);
    if (prefix < 0)
        return {};
    const QString ip = QStringLiteral("ip");
    // Replacing in place would keep the old address beside the new one, still the primary of its subnet.
    return {
        { ip, QStringLiteral("-4"), QStringLiteral("address"), QStringLiteral("flush"), QStringLiteral("dev"), adapter,
          QStringLiteral("scope"), QStringLiteral("global") },
        { ip, QStringLiteral("-4"), QStringLiteral("address"), QStringLiteral("add"),
          DottedAddress(hostOrderAddress) + QLatin1Char('/') + QString::number(prefix), QStringLiteral("dev"),
          adapter },
    };
}

std::vector<QStringList> DhcpIPv4Commands(const QString& adapter)
{
    // One attempt that fails when no server answers, instead of retrying in the background while the dialog
    // reports success.
    return { { QStringLiteral("dhclient"), QStringLiteral("-4"), QStringLiteral("-1"), adapter } };
}

bool RunIPv4Commands(CommandRunner& runner, const std::vector<QStringList>& commands, QString& failure)
{
    failure.clear();
    for (const QStringList& command : commands) {
        QString output;
        const int code = runner.Run(command, output);
        if (code == 0)
            continue;
        failure = code < 0 ? QStringLiteral("%1: could not be run.").arg(command.join(QLatin1Char(' ')))
                           : QStringLiteral("%1: exit code %2.").arg(command.join(QLatin1Char(' '))).arg(code);
        if (!output.trimmed().isEmpty())
            failure += QLatin1Char('\n') + output.trimmed();
        return false;
    }
    return true;
}
