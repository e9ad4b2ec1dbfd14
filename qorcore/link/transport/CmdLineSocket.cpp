/*
 * Sorts a process's arguments into the fields its link code reads. ParseCommandLine strips the
 * switch mark and passes each argument to the virtual ParseParam, which stores what it knows and
 * leaves the rest to ParseOther. A repeated option overwrites the earlier value.
 */
#include "qorcore/link/transport/CmdLineSocket.h"

#include "qorcore/foundation/QorFormat.h"

void CmdLineSocket::ParseCommandLine(const QStringList& arguments)
{
    for (qsizetype i = 0; i < arguments.size(); ++i) {
        QString arg = arguments[i];
        bool isSwitch = false;
        // For example "/INIT" becomes the switch INIT, while "/home/cell" has a second slash and
        // stays plain.
        if (arg.startsWith(QLatin1Char('-'))
            || (arg.startsWith(QLatin1Char('/')) && arg.indexOf(QLatin1Char('/'), 1) < 0)) {
            isSwitch = true;
            arg.remove(0, 1);
        }
        ParseParam(arg, isSwitch, i == arguments.size() - 1);
    }
}

void CmdLineSocket::ParseParam(const QString& param, bool isSwitch, bool isLast)
{
    if (isSwitch) {
        if (param.compare(QLatin1String("INIT"), Qt::CaseInsensitive) == 0) {
            m_initAtStartup = true;
            return;
        }
        // Four characters means at least one after "IP:"; a bare "IP:" falls through to
        // ParseOther. CONFIG: works alike with eight.
        if (param.size() >= 4 && param.startsWith(QLatin1String("IP:"), Qt::CaseInsensitive)) {
            m_instrumentIPGiven = 1;
            m_instrumentIP = param.mid(3);
            return;
        }
        if (param.size() >= 8 && param.startsWith(QLatin1String("CONFIG:"), Qt::CaseInsensitive)) {
            m_configGiven = 1;
            m_config = param.mid(7);
            return;
        }
        if (param.compare(QLatin1String("RUN_SIM"), Qt::CaseInsensitive) == 0) {
            m_simulation = true;
            return;
        }
        ParseOther(param, isSwitch, isLast);
        return;
    }
    // "cell:5000" gives host "cell" and port 5000. Without text before the colon, or when
    // QorReadInt rejects the rest, the argument goes to ParseOther, where it may become the file
    // name.
    const qsizetype colon = param.indexOf(QLatin1Char(':'));
    if (colon > 0) {
        int port = 0;
        if (QorReadInt(param.mid(colon + 1), port)) {
            m_hostAddress = param.left(colon);
            m_hostPort = port;
            m_addressGiven = 1;
            return;
        }
    }
    ParseOther(param, isSwitch, isLast);
}

void CmdLineSocket::ParseOther(const QString& param, bool isSwitch, bool)
{
    if (isSwitch)
        m_otherSwitches << param;
    else if (m_fileName.isEmpty())
        m_fileName = param;
    else
        m_otherArguments << param;
}

bool CmdLineSocket::GetInstrumentIP(QString& address) const
{
    address = m_instrumentIP;
    return m_instrumentIPGiven != 0;
}

bool CmdLineSocket::GetConfigData(QString& config) const
{
    config = m_config;
    return m_configGiven != 0;
}
