#pragma once
// The simulated measuring host as a child process (its sends wait for the interface to read them, so it cannot
// share the test's thread), and a test interface on the process base that records what reached it.
#include "LinkTestUtil.h"

#include "qorcore/link/messages/KVIPCribSheet.h"
#include "qorcore/link/messages/KVIPInfo.h"
#include "qorcore/link/messages/KVIRCMeasure.h"
#include "qorcore/link/process/KVInstBase.h"

#include "platform/Prompts.h"

#include <QProcess>
#include <gtest/gtest.h>

namespace linktest {

// A program of the build beside the tests, run as a child: what it prints is read as lines arrive.
class ChildProcess
{
public:
    ChildProcess(const QString& program, const QStringList& arguments)
    {
        m_process.start(QCoreApplication::applicationDirPath() + QLatin1Char('/') + program, arguments);
        m_started = m_process.waitForStarted(10000);
    }
    ~ChildProcess() { Stop(); }

    bool started() const { return m_started; }
    void command(const QByteArray& line) { m_process.write(line + '\n'); }
    // Waits (serving this thread's events) until the child printed that line since the last call that found one.
    bool saw(const QByteArray& line, int ms = 10000)
    {
        return waitUntil(
            [&] {
                m_output += m_process.readAllStandardOutput();
                const qsizetype at = m_output.indexOf(line, m_seen);
                if (at < 0)
                    return false;
                m_seen = at + line.size();
                return true;
            },
            ms);
    }
    QByteArray output() { return m_output += m_process.readAllStandardOutput(); }
    // Waits (serving this thread's events) until the child has ended by itself.
    bool ended(int ms = 10000)
    {
        return waitUntil([&] { return m_process.state() == QProcess::NotRunning; }, ms);
    }
    int exitCode() const { return m_process.exitStatus() == QProcess::NormalExit ? m_process.exitCode() : -1; }
    void Stop()
    {
        if (m_process.state() == QProcess::NotRunning)
            return;
        m_process.kill();
        m_process.waitForFinished(10000);
    }

private:
    QProcess m_process;
    QByteArray m_output;
    qsizetype m_seen = 0;
    bool m_started = false;
};

class SimHostProcess : public ChildProcess
{
public:
    explicit SimHostProcess(QStringList arguments = {}) : ChildProcess(QStringLiteral("simhost"), arguments)
    {
        m_listening = ChildProcess::started() && saw("LISTENING ");
        if (m_listening) {
            const QByteArray out = output();
            const int at = int(out.indexOf("LISTENING ")) + 10;
            m_port = out.mid(at, out.indexOf('\n', at) - at).toInt();
        }
    }

    bool started() const { return m_listening; }
    int port() const { return m_port; }

private:
    bool m_listening = false;
    int m_port = 0;
};

class TestInstrument : public KVInstBase
{
public:
    TestInstrument()
    {
        SetInstrumentType(7);
        SetClientName(QStringLiteral("TestTracker"));
        GetQuickSock().SetLinkSettings(loopbackSettings());
        SetConnectTimeout(2000);
    }
    int PopLogonDialog() override
    {
        ++dialogs;
        if (!dialogPort)
            return 0;
        SetHostAddress(QStringLiteral("127.0.0.1"), dialogPort);
        dialogPort = 0;
        return 1;
    }
    void OnNonStandardPacket(CObject& o) override
    {
        calls << QStringLiteral("other:") + QString::fromLatin1(o.GetRuntimeClass()->m_lpszClassName);
    }
    void OnKVIPInfo(KVIPInfo&) override { calls << QStringLiteral("info"); }
    void OnKVIRCMeasure(KVIRCMeasure&) override { calls << QStringLiteral("rcmeasure"); }
    void OnKVIRCPacket(KVIRCPacket&) override { calls << QStringLiteral("rcother"); }
    void ApplyCribSheet(KVIPCribSheet& s) override { calls << QStringLiteral("crib:%1").arg(s.m_firstId); }
    void GetInterfaceRemoteControlCapabilities(int& first, int& second) override
    {
        first = capability;
        second = 5;
    }
    void GetInterfaceCollectionGroupTarget(QString& c, QString& g, QString& t) override
    {
        c = QStringLiteral("A");
        g = QStringLiteral("G1");
        t = QStringLiteral("T7");
    }
    void ApplyInterfaceVisibility(bool visible) override { calls << QStringLiteral("visible:%1").arg(visible); }
    void OnKVIPGroupTarget(KVIPGroupTarget& t) override
    {
        calls << QStringLiteral("target:%1/%2/%3").arg(t.m_collectionName, t.m_groupName, t.m_targetName);
    }

    int dialogPort = 0;
    int dialogs = 0;
    int capability = 1;
    QStringList calls;
};

// Installs scripted prompts for one test and puts the previous ones back.
class ScriptedPromptsGuard
{
public:
    ScriptedPromptsGuard()
    {
        auto scripted = std::make_unique<ScriptedPrompts>();
        m_prompts = scripted.get();
        m_previous = QorPrompts::Install(std::move(scripted));
    }
    ~ScriptedPromptsGuard() { QorPrompts::Install(std::move(m_previous)); }
    ScriptedPrompts& prompts() { return *m_prompts; }

private:
    ScriptedPrompts* m_prompts = nullptr;
    std::unique_ptr<QorPrompts> m_previous;
};

// An interface logged on to a fresh simulated host.
class HostedInstrumentTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(host.started());
        inst.SetHostAddress(QStringLiteral("127.0.0.1"), host.port());
        ASSERT_EQ(inst.ConnectToKV(), 1);
        ASSERT_EQ(inst.ActivateInstQuickSock(), 1);
        ASSERT_TRUE(host.saw("LOGON TestTracker "));
        ASSERT_TRUE(host.saw("SENT KVIPInfo 1"));
        ASSERT_TRUE(waitUntil([&] { return inst.calls.contains(QStringLiteral("info")); }));
    }

    ScriptedPromptsGuard guard;
    SimHostProcess host;
    TestInstrument inst;
};

} // namespace linktest
