#pragma once
// The command line of instrument-interface and machine processes: the host's address as "host:port", and the
// switches INIT, IP:<instrument address>, CONFIG:<configuration> and RUN_SIM. Arguments it does not take go to the
// general parsing (the first plain argument is the file name; other switches are kept as given).
#include <QString>
#include <QStringList>

class CmdLineSocket
{
public:
    CmdLineSocket() = default;
    virtual ~CmdLineSocket() = default;

    // Splits the program's arguments (without the program itself) and hands each to ParseParam. A leading "-" or
    // "/" marks a switch and is removed; "/" only when no further "/" follows, so that absolute paths stay plain
    // arguments.
    void ParseCommandLine(const QStringList& arguments);
    // One argument: the switches and "host:port" are taken here, anything else goes to ParseOther.
    virtual void ParseParam(const QString& param, bool isSwitch, bool isLast);

    // The instrument address and whether one was given.
    bool GetInstrumentIP(QString& address) const;
    // The configuration text and whether one was given.
    bool GetConfigData(QString& config) const;
    bool InitializeInstrumentAtStartup() const { return m_initAtStartup; }
    bool RunInSimulationMode() const { return m_simulation; }

    // Read by the process bases directly.
    QString m_hostAddress;
    qint32 m_hostPort = 0;
    int m_addressGiven = 0; // cleared by the log-on code once it used the address

    // What the general parsing kept.
    QString m_fileName;
    QStringList m_otherSwitches;
    QStringList m_otherArguments;

protected:
    // The general parsing of an argument this class does not take.
    virtual void ParseOther(const QString& param, bool isSwitch, bool isLast);

private:
    int m_instrumentIPGiven = 0;
    QString m_instrumentIP;
    int m_configGiven = 0;
    QString m_config;
    bool m_initAtStartup = false;
    bool m_simulation = false;
};
