// The instrument-interface process base: its dispatch, its settings file, log-on and the host going away.
#include "SimHostFixture.h"

#include "qorcore/link/messages/KVIPSignOn.h"
#include "qorcore/link/messages/KVIRCStatusTracker.h"
#include "qorcore/link/transport/QuickHeader.h"
#include "qorcore/link/messages/QuickSockMessage.h"

#include <QFile>
#include <QTemporaryDir>

namespace {

using namespace linktest;

TEST(InstBaseDispatch, EachObjectReachesTheHandlerOfItsFirstMatchingRow)
{
    ScriptedPromptsGuard guard;
    TestInstrument inst;
    PacketBatch batch;
    batch.push_back(std::make_unique<QuickHeader>());
    batch.push_back(std::make_unique<KVIPInfo>());
    batch.push_back(std::make_unique<KVIRCMeasure>());
    // Derived from a remote-control class the interface leaves to the base: handled there, quietly.
    batch.push_back(std::make_unique<KVIRCStatusTracker>());
    batch.push_back(std::make_unique<KVIRCPacket>());
    batch.push_back(std::make_unique<QuickSockMessage>());
    // The whole batch is handed over in one call and dispatched before it returns, so the results
    // can be checked without waiting.
    inst.GetQuickSock().ProcessPacket(std::move(batch));

    // Six packets leave five entries, in batch order. The status tracker is the one without an
    // entry, because the base deals with it and no handler of the test class is called.
    EXPECT_EQ(inst.calls,
              (QStringList{ "other:QuickHeader", "info", "rcmeasure", "rcother", "other:QuickSockMessage" }));
    KVIPInfo info;
    // The base also keeps the information packet, so it can be fetched after its handler has run.
    EXPECT_EQ(inst.GetLatestInfoPacket(info), 1);
    EXPECT_TRUE(guard.prompts().shown().empty());
}

TEST(InstBaseDispatch, AHandlerThatThrowsCostsOnlyItsOwnPacket)
{
    struct Throwing : TestInstrument
    {
        // This override throws in place of the recording handler, so "info" never gets into the
        // call list.
        void OnKVIPInfo(KVIPInfo&) override { throw std::runtime_error("broken handler"); }
    } inst;
    PacketBatch batch;
    batch.push_back(std::make_unique<KVIPInfo>());
    batch.push_back(std::make_unique<KVIRCMeasure>());
    inst.GetQuickSock().ProcessPacket(std::move(batch));
    // The measurement came after the failing packet in the same batch and is still delivered, so
    // the exception is caught per packet and not around the whole batch.
    EXPECT_EQ(inst.calls, QStringList{ "rcmeasure" });
}

TEST(InstBaseDispatch, ABatchOfFailingPacketsCostsAFewLinesAndTheirCount)
{
    // Static, because a lambda must capture nothing to convert to Qt's plain function pointer. A
    // static also keeps its content when the test is repeated in one process, hence the clear.
    static QStringList warnings;
    warnings.clear();
    // The handler applies to the whole process, and messages of other kinds are swallowed while it
    // is installed.
    const QtMessageHandler previous =
        qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
            if (type == QtWarningMsg)
                warnings << text;
        });
    struct Throwing : TestInstrument
    {
        void OnKVIPInfo(KVIPInfo&) override { throw std::runtime_error("broken handler"); }
    } inst;
    PacketBatch batch;
    for (int i = 0; i < 3000; ++i)
        batch.push_back(std::make_unique<KVIPInfo>());
    inst.GetQuickSock().ProcessPacket(std::move(batch));
    // Restored before the assertions, since a failing ASSERT returns at once and would leave the
    // handler in place for later tests.
    qInstallMessageHandler(previous);

    // Five packets are reported one by one and the rest in a closing line: 3,000 - 5 = 2,995, so
    // six warnings in all.
    ASSERT_EQ(warnings.size(), 6) << warnings.join('\n').toStdString();
    EXPECT_EQ(warnings.filter(QStringLiteral("A host packet failed and was dropped: broken handler")).size(), 5);
    EXPECT_EQ(warnings.last(), QStringLiteral("... 2,995 more host packets failed and were dropped"));
}

class InstSettingsTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp keeps the test body from running, so no test goes on without
        // its temporary folder.
        ASSERT_TRUE(dir.isValid());
        inst.SetPersistenceFolder(dir.path());
    }
    void write(const QByteArray& bytes)
    {
        // The path is asked from the instrument, so the bytes land exactly where LoadSettings
        // looks. The file is closed when f goes out of scope, before the caller loads it.
        QFile f(inst.GetSettingsPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    QByteArray read()
    {
        QFile f(inst.GetSettingsPath());
        // A file that cannot be opened gives an empty array, which then fails the caller's
        // comparison.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }

    // Members are destroyed in reverse order: the instrument goes first, while its folder and the
    // prompt guard still exist.
    ScriptedPromptsGuard guard;
    QTemporaryDir dir;
    TestInstrument inst;
};

TEST_F(InstSettingsTest, StoredFormHasTheTextsThenTheDockBlasterAndToolbarFields)
{
    inst.SetClientName(QStringLiteral("LT"));
    inst.SetHostAddress(QStringLiteral("10.0.0.5"), 0);
    inst.SaveSettings();
    const QByteArray bytes = read();
    // Version 4, client name, host address, the further host text (empty), the discarded text, docked = 0.
    const QByteArray head = hex("04") + ustr("LT") + ustr("10.0.0.5") + ustr("") + ustr("") + hex("00 00 00 00");
    // Makes sure that the first bytes and the last four, checked below, do not overlap. The bytes
    // between them are not pinned.
    ASSERT_GT(bytes.size(), head.size() + 4);
    EXPECT_EQ(bytes.left(head.size()).toHex(' '), head.toHex(' '));
    EXPECT_EQ(bytes.right(4), hex("01 00 00 00")); // host toolbar visible

    TestInstrument back;
    back.SetPersistenceFolder(dir.path());
    ASSERT_EQ(back.LoadSettings(false), 1);
    EXPECT_EQ(back.GetClientName(), QStringLiteral("LT"));
    EXPECT_EQ(back.GetHostAddress(), QStringLiteral("10.0.0.5"));
    // Loading a file of the current version leaves it byte for byte as it was.
    EXPECT_EQ(read(), bytes);
}

TEST_F(InstSettingsTest, AVersionZeroFileSetsTheTextsOnly)
{
    // Version 0 and three texts, with nothing after them. The client name and the host address are
    // the first two.
    write(hex("00") + ustr("Old") + ustr("host") + ustr("x"));
    ASSERT_EQ(inst.LoadSettings(false), 1);
    EXPECT_EQ(inst.GetClientName(), QStringLiteral("Old"));
    EXPECT_EQ(inst.GetHostAddress(), QStringLiteral("host"));
    // The old file has no fields for these, so they must end at their defaults: toolbar visible,
    // not docked.
    EXPECT_TRUE(inst.IsKVToolbarVisible());
    EXPECT_FALSE(inst.GetDockWrapper().ShouldDock());
    EXPECT_FALSE(inst.IsQuitRequested());
}

TEST_F(InstSettingsTest, AnIncompatibleFileIsRenamedAndTheProcessEnds)
{
    // The version byte is 9, while the current form is written with 4.
    write(hex("09 01 02"));
    EXPECT_EQ(inst.LoadSettings(false), 0);
    EXPECT_TRUE(inst.IsQuitRequested());
    // The old content is moved aside, so nothing is left under the settings path.
    EXPECT_FALSE(QFile::exists(inst.GetSettingsPath()));
    const auto shown = guard.prompts().shown();
    ASSERT_EQ(shown.size(), 1u);
    // Only the start is compared, because the new file name follows the line break.
    EXPECT_TRUE(shown[0].text.startsWith(
        QStringLiteral("Settings file not compatible with this version.  File renamed to:\n")));
}

TEST_F(InstSettingsTest, AMissingFileOnAFirstStartSaysDefaultsWereRestored)
{
    // The argument marks a first start. A missing file then counts as success, with a notice to
    // the user.
    EXPECT_EQ(inst.LoadSettings(true), 1);
    const auto shown = guard.prompts().shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].text, QStringLiteral("Program defaults restored and settings file created."));
}

TEST(InstLogon, WithoutAnAddressOrADialogTheProcessEndsAtOnce)
{
    ScriptedPromptsGuard guard;
    TestInstrument inst;
    // With no address given, the log-on turns to the dialog. That yields none either, so the
    // result is 0 and a request to quit, without a message.
    EXPECT_EQ(inst.Logon(), 0);
    EXPECT_EQ(inst.dialogs, 1);
    EXPECT_TRUE(inst.IsQuitRequested());
    EXPECT_TRUE(guard.prompts().shown().empty());
}

TEST(InstLogon, ARefusedHostIsReportedAndTheDialogAskedAgain)
{
    ScriptedPromptsGuard guard;
    RefusingPort refusing;
    TestInstrument inst;
    // An address on the command line is tried first, so the single dialog counted below comes
    // after the refusal and not before it.
    inst.GetCmdLine().m_addressGiven = 1;
    inst.GetCmdLine().m_hostAddress = QStringLiteral("127.0.0.1");
    inst.GetCmdLine().m_hostPort = refusing.port();
    EXPECT_EQ(inst.Logon(), 0);
    EXPECT_EQ(inst.dialogs, 1);
    const auto shown = guard.prompts().shown();
    // Two messages in order: the socket error, where 10061 is the Winsock code for a refused
    // connection, then the general failure.
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_TRUE(shown[0].text.startsWith(QStringLiteral("Meridex Socket Connection Error = 10061")));
    EXPECT_EQ(shown[1].text, QStringLiteral("Could not connect to Meridex."));
}

using InstBaseHostTest = HostedInstrumentTest;

TEST_F(InstBaseHostTest, LogOnBringsTheHostsSignOnAndInfo)
{
    // The fixture has already logged on when the body starts. The name, index and collection below
    // are what the simulated host sent.
    EXPECT_TRUE(inst.IsConnectedToKV());
    EXPECT_EQ(inst.GetInstrumentFullName(), QStringLiteral("Simulated Tracker"));
    EXPECT_EQ(inst.GetInstrumentArrayIndex(), 3);
    EXPECT_EQ(inst.GetInstrumentCollection(), QStringLiteral("A"));
    EXPECT_FALSE(inst.IsQuitRequested());
}

TEST_F(InstBaseHostTest, APlanStepIsAnsweredOnceAndAnUnexpectedMessageIsServed)
{
    // No main window: the window request fails, and the pending result carries that.
    host.command("mpresult 5");
    host.command("windowstate 77");
    // The failed window request already answers the pending step, so this line must appear before
    // the next call can count as a second answer.
    ASSERT_TRUE(host.saw("GOT MPResult 5 3"));
    inst.ProcessCompleted(MPResult::Success); // nothing pending any more
    host.command("stray");
    ASSERT_TRUE(waitUntil([&] { return inst.calls.contains(QStringLiteral("other:QuickSockMessage")); }));
    // This message serves as a marker. Once the host reports it, an answer wrongly sent by the
    // earlier ProcessCompleted would have shown up too, which gives the negative check below its
    // meaning.
    inst.SendAutoMeasFailedMsg();
    ASSERT_TRUE(host.saw("GOT KVIPFlags 2"));
    EXPECT_FALSE(host.output().contains("GOT MPResult 5 2"));
}

TEST_F(InstBaseHostTest, AHostOfAnotherInstrumentTypeEndsTheProcess)
{
    // The host signs on again with a type other than this instrument's, which must end the session
    // and not merely be ignored.
    host.command("signon 9");
    ASSERT_TRUE(waitUntil([&] { return inst.IsQuitRequested(); }));
    EXPECT_FALSE(inst.IsConnectedToKV());
    const auto shown = guard.prompts().shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_TRUE(shown[0].text.startsWith(QStringLiteral("Meridex Closed the port due to")));
}

TEST_F(InstBaseHostTest, AHostThatRestartsEndsTheSessionAndANewLogOnReachesTheNewHost)
{
    host.Stop();
    // The loss of the host is noticed in the event loop, so the test has to keep that running
    // until the quit request appears.
    ASSERT_TRUE(waitUntil([&] { return inst.IsQuitRequested(); }));
    EXPECT_FALSE(inst.IsConnectedToKV());

    SimHostProcess restarted;
    ASSERT_TRUE(restarted.started());
    // The restarted host listens on its own port, and the next log-on learns it from the dialog.
    inst.dialogPort = restarted.port();
    // The new host's answers may be taken while the test still waits for its log-on line: what the first host
    // brought is forgotten before the log-on, not after.
    inst.calls.clear();
    ASSERT_EQ(inst.Logon(), 1);
    EXPECT_TRUE(restarted.saw("LOGON TestTracker "));
    // The new host answers the log-on with its sign-on and info before it serves requests (its sends block until
    // read, as the interface's do), so the interface takes them first.
    ASSERT_TRUE(waitUntil([&] { return inst.calls.contains(QStringLiteral("info")); }));
    quint64 id = 0;
    qint16 index = 0;
    EXPECT_TRUE(inst.SelectInstrumentInKV(id, index));
    // The identifier needs more than 32 bits, so a value cut short on the way would not match.
    EXPECT_EQ(id, 1234567890123ULL);
}

TEST(EveryAddressInstBaseHostTest, AnInterfaceListeningOnEveryAddressTellsTheHostToAnswerWhereItReachedIt)
{
    // On a machine with more than one address the host would otherwise be sent to the first of them and send from
    // there, as a stranger whose packets the interface refuses.
    ScriptedPromptsGuard guard;
    SimHostProcess host;
    ASSERT_TRUE(host.started());
    TestInstrument inst;
    LinkSettings settings = loopbackSettings();
    // Replaces the loopback address that loopbackSettings() sets. The settings must be in place
    // before the connection and the listening socket are made.
    settings.bindAddress = QHostAddress(QHostAddress::AnyIPv4);
    inst.GetQuickSock().SetLinkSettings(settings);
    inst.SetHostAddress(QStringLiteral("127.0.0.1"), host.port());
    ASSERT_EQ(inst.ConnectToKV(), 1);
    ASSERT_EQ(inst.ActivateInstQuickSock(), 1);
    EXPECT_EQ(inst.GetQuickSock().GetListeningAddress().GetComputer(), QStringLiteral("127.0.0.1"));
    ASSERT_TRUE(host.saw("SENT KVIPInfo 1"));
    // The packet arriving here shows that the interface accepted the host's connection back, not
    // just that the host sent something.
    EXPECT_TRUE(waitUntil([&] { return inst.calls.contains(QStringLiteral("info")); }));
}

} // namespace
