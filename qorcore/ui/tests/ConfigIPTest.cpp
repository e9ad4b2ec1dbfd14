// The IP configuration and socket address dialogs. Nothing here touches this machine's own adapters: the dialogs
// read a fake address table and run a fake command runner, and the one real change of an address happens inside
// a network namespace the test makes for itself.
#include "DialogTestSupport.h"
#include "WindowShot.h"
#include "qorcore/link/transport/SockAddress.h"
#include "qorcore/ui/DQorConnectSockAddr.h"
#include "qorcore/ui/IPAddressCtrl.h"
#include "qorcore/ui/QorConfigIP.h"
#include "qorcore/ui/QorDataExchange.h"

#include <QCoreApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QRadioButton>

#include <arpa/inet.h>
#include <cerrno>
#include <cstring>
#include <sched.h>
#include <thread>

namespace {

// Records the command lines and answers each with the next exit code (0 once the script is used up).
class FakeRunner : public CommandRunner
{
public:
    // Nothing is started. Each call uses up one exit code from the front of the list, so { 0, 2 }
    // lets the first command succeed and the second fail.
    int Run(const QStringList& command, QString& output) override
    {
        commands.push_back(command);
        output = QStringLiteral("fake output");
        if (exitCodes.empty())
            return 0;
        const int code = exitCodes.front();
        exitCodes.erase(exitCodes.begin());
        return code;
    }

    std::vector<QStringList> commands;
    std::vector<int> exitCodes;
};

// The address in network byte order.
quint32 Net(const char* dotted)
{
    // inet_addr already returns network byte order, so no conversion follows. MaskPrefixLength,
    // ParseDotted and Apply work with host order instead; the two must not be mixed.
    return inet_addr(dotted);
}

// Makes a reader that reports one fixed primary address. The lambda copies the pointers and not
// the text, and converts them at each call, so the strings have to outlive the reader; the
// literals passed in these tests do.
QorConfigIP::PrimaryReader Table(const char* address, const char* mask, bool isStatic, const char* adapter)
{
    return [=](PrimaryIPv4& primary) {
        primary.address = Net(address);
        primary.mask = Net(mask);
        primary.isStatic = isStatic;
        primary.adapter = QString::fromLatin1(adapter);
        return true;
    };
}

// Gives null when the control is missing or is of another class. The tests use the result without
// a check, so the id and the type asked for must match the dialog.
template <typename Control>
Control* Find(QWidget& dialog, int id)
{
    return qobject_cast<Control*>(QorDataExchange::FindControl(dialog, id));
}

// Adds a runner and shorthands for the controls to the dialog fixture. In each test the
// configuration is declared before the dialog, so it is destroyed after it.
class ConfigIPTest : public DialogTest
{
protected:
    // Shows the dialog (which reads the address table) and returns it.
    std::unique_ptr<DQorConfigIP> Open(QorConfigIP& config)
    {
        auto dialog = std::make_unique<DQorConfigIP>(config);
        dialog->show();
        return dialog;
    }
    IPAddressCtrl* Address(QWidget& d) { return Find<IPAddressCtrl>(d, DQorConfigIP::IDC_IPADDRESS); }
    IPAddressCtrl* Mask(QWidget& d) { return Find<IPAddressCtrl>(d, DQorConfigIP::IDC_SUBNET_MASK); }
    QRadioButton* Radio(QWidget& d, int id) { return Find<QRadioButton>(d, id); }

    // Handed to each configuration in place of the real runner; a test sets its exit codes before
    // accepting and reads the recorded commands afterwards.
    FakeRunner m_runner;
};

TEST_F(ConfigIPTest, OpensInTheModeOfThePrimaryAddress)
{
    struct Case
    {
        bool found;
        bool isStatic;
        int mode;
        bool dhcpChecked;
        bool staticChecked;
        bool controlsEnabled;
    };
    // With no primary address found, the dialog falls back to static mode with editable zeros, yet
    // neither radio button is checked: the mode cannot be read from the buttons alone.
    const Case cases[] = {
        { true, false, QorConfigIP::Dhcp, true, false, false },
        { true, true, QorConfigIP::Static, false, true, true },
        { false, true, QorConfigIP::Static, false, false, true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "found " << c.found << " static " << c.isStatic);
        QorConfigIP config(c.found ? Table("192.168.5.17", "255.255.255.0", c.isStatic, "enp3s0")
                                   : QorConfigIP::PrimaryReader([](PrimaryIPv4&) { return false; }),
                           m_runner);
        auto dialog = Open(config);
        EXPECT_EQ(dialog->GetMode(), c.mode);
        EXPECT_EQ(Radio(*dialog, DQorConfigIP::IDC_DHCP)->isChecked(), c.dhcpChecked);
        EXPECT_EQ(Radio(*dialog, DQorConfigIP::IDC_STATIC)->isChecked(), c.staticChecked);
        // Disabled in DHCP mode, but filled all the same.
        EXPECT_EQ(Address(*dialog)->isEnabled(), c.controlsEnabled);
        EXPECT_EQ(Mask(*dialog)->isEnabled(), c.controlsEnabled);
        EXPECT_EQ(Address(*dialog)->text(), c.found ? QStringLiteral("192.168.5.17") : QStringLiteral("0.0.0.0"));
        EXPECT_EQ(Mask(*dialog)->text(), c.found ? QStringLiteral("255.255.255.0") : QStringLiteral("0.0.0.0"));
    }
}

TEST_F(ConfigIPTest, PrimaryAddressComesInNetworkByteOrder)
{
    QorConfigIP config(Table("10.20.30.40", "255.255.0.0", false, "eth1"), m_runner);
    quint32 address = 1;
    quint32 mask = 1;
    bool isStatic = true;
    ASSERT_TRUE(config.GetPrimaryIPv4(address, mask, isStatic));
    // Looks at the bytes in memory, which holds on hosts of either byte order: the first octet,
    // 10, must come first.
    const unsigned char* octets = reinterpret_cast<const unsigned char*>(&address);
    EXPECT_EQ(octets[0], 10);
    EXPECT_EQ(octets[3], 40);
    EXPECT_EQ(ntohl(mask), 0xFFFF0000u);
    EXPECT_FALSE(isStatic);

    // This reader fails after writing an address. What it wrote must not leak out, and the results
    // of the successful call above must be replaced too: zeros and static.
    QorConfigIP none(
        [](PrimaryIPv4& p) {
            p.address = 99;
            return false;
        },
        m_runner);
    EXPECT_FALSE(none.GetPrimaryIPv4(address, mask, isStatic));
    EXPECT_EQ(address, 0u);
    EXPECT_EQ(mask, 0u);
    EXPECT_TRUE(isStatic);
}

TEST_F(ConfigIPTest, RadioButtonsSwitchTheAddressControls)
{
    // Starts in DHCP mode, so the first click is a real change. The second goes back, to show that
    // the controls are disabled again.
    QorConfigIP config(Table("192.168.5.17", "255.255.255.0", false, "enp3s0"), m_runner);
    auto dialog = Open(config);
    Radio(*dialog, DQorConfigIP::IDC_STATIC)->click();
    EXPECT_EQ(dialog->GetMode(), QorConfigIP::Static);
    EXPECT_TRUE(Address(*dialog)->isEnabled());
    EXPECT_FALSE(Radio(*dialog, DQorConfigIP::IDC_DHCP)->isChecked());
    Radio(*dialog, DQorConfigIP::IDC_DHCP)->click();
    EXPECT_EQ(dialog->GetMode(), QorConfigIP::Dhcp);
    EXPECT_FALSE(Mask(*dialog)->isEnabled());
}

TEST_F(ConfigIPTest, OkChangesTheAdapterOfThePrimaryAddressAfterConfirmation)
{
    const QStringList flush{ "ip", "-4", "address", "flush", "dev", "wlp2s0", "scope", "global" };
    const QStringList add{ "ip", "-4", "address", "add", "10.1.2.3/16", "dev", "wlp2s0" };
    // With -1 dhclient tries once for a lease and then exits with an error, so the exit code tells
    // whether it worked.
    const QStringList dhcp{ "dhclient", "-4", "-1", "wlp2s0" };
    // One press of OK: the input, the answer to the confirmation and the scripted exit codes, then
    // the commands, dialog state and number of message boxes that must result.
    struct Case
    {
        const char* what;
        int mode;
        const char* mask;
        int confirm;
        std::vector<int> exitCodes;
        std::vector<QStringList> commands;
        bool closed;
        std::size_t boxes; // the confirmation and any error
    };
    // Only a full success closes the dialog. A failed command adds a second box after the
    // confirmation. The broken mask gives a single box and no command even though a yes is queued,
    // so it is turned down before the confirmation is asked.
    const Case cases[] = {
        { "static", QorConfigIP::Static, "255.255.0.0", Prompt::IDYES, {}, { flush, add }, true, 1 },
        { "dhcp", QorConfigIP::Dhcp, "255.255.0.0", Prompt::IDYES, {}, { dhcp }, true, 1 },
        { "declined", QorConfigIP::Static, "255.255.0.0", Prompt::IDNO, {}, {}, false, 1 },
        { "command fails", QorConfigIP::Static, "255.255.0.0", Prompt::IDYES, { 0, 2 }, { flush, add }, false, 2 },
        { "client missing", QorConfigIP::Dhcp, "255.255.0.0", Prompt::IDYES, { -1 }, { dhcp }, false, 2 },
        { "broken mask", QorConfigIP::Static, "255.0.255.0", Prompt::IDYES, {}, {}, false, 1 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The boxes are counted per case, so those of the case before must go. The answer has to
        // be queued ahead of accept(), which asks the question while it runs.
        m_prompts->clear();
        m_prompts->QueueAnswer(c.confirm);
        m_runner = FakeRunner();
        m_runner.exitCodes = c.exitCodes;
        // The table starts in the mode under test, so the dialog opens in it and no radio button
        // needs a click.
        QorConfigIP config(Table("192.168.5.17", "255.255.255.0", c.mode == QorConfigIP::Static, "wlp2s0"), m_runner);
        auto dialog = Open(config);
        // In the DHCP cases the controls are disabled, but text can still be set from code; the
        // address then has no influence on the command.
        Address(*dialog)->setText(QStringLiteral("10.1.2.3"));
        Mask(*dialog)->setText(QString::fromLatin1(c.mask));
        dialog->accept();
        EXPECT_EQ(m_runner.commands, c.commands);
        EXPECT_EQ(dialog->result() == QDialog::Accepted, c.closed);
        EXPECT_EQ(dialog->isVisible(), !c.closed);
        EXPECT_EQ(m_prompts->shown().size(), c.boxes);
    }
}

TEST_F(ConfigIPTest, FailedCommandIsShownWithItsExitCode)
{
    // The flush succeeds and the add fails, so the message must name the second command.
    m_runner.exitCodes = { 0, 2 };
    QorConfigIP config(Table("192.168.5.17", "255.255.255.0", true, "eth0"), m_runner);
    auto dialog = Open(config);
    m_prompts->QueueAnswer(Prompt::IDYES);
    dialog->accept();
    const auto shown = m_prompts->shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_TRUE(shown[0].text.contains(QStringLiteral("eth0"))) << shown[0].text.toStdString();
    EXPECT_TRUE(shown[1].text.contains(QStringLiteral("ip -4 address add 192.168.5.17/24 dev eth0: exit code 2")))
        << shown[1].text.toStdString();
}

TEST_F(ConfigIPTest, MasksAndAddressesConvert)
{
    // Masks are in host order here. The prefix is the number of leading one bits, and -1 marks a
    // mask with a zero before a one: 0xFF00FF00 has a gap, 0x00FFFFFF starts with zeros. An
    // all-zero mask is valid and gives 0.
    const struct
    {
        quint32 mask;
        int prefix;
    } masks[] = { { 0xFFFFFF00u, 24 }, { 0xFFFFFFFFu, 32 }, { 0, 0 },
                  { 0x80000000u, 1 },  { 0xFF00FF00u, -1 }, { 0x00FFFFFFu, -1 } };
    for (const auto& m : masks)
        EXPECT_EQ(MaskPrefixLength(m.mask), m.prefix) << std::hex << m.mask;

    const struct
    {
        const char* text;
        bool valid;
        quint32 address;
    } texts[] = { { "192.168.1.20", true, 0xC0A80114u },
                  { " 10.0.0.1 ", true, 0x0A000001u },
                  { "scanner.local", false, 0 },
                  { "1.2.3", false, 0 },
                  { "1.2.3.256", false, 0 },
                  { "1.2.3.4.5", false, 0 },
                  { "1.2.+3.4", false, 0 },
                  { "", false, 0 } };
    for (const auto& t : texts) {
        // A failed parse must leave the caller's variable alone, which the 7 makes visible.
        quint32 address = 7;
        EXPECT_EQ(IPAddressCtrl::ParseDotted(QString::fromLatin1(t.text), address), t.valid) << t.text;
        EXPECT_EQ(address, t.valid ? t.address : 7u) << t.text;
    }
    IPAddressCtrl control;
    // The control is more lenient than ParseDotted: while an address is half typed, the octets
    // still missing count as 0.
    control.setText(QStringLiteral("10.3."));
    EXPECT_EQ(control.GetAddress(), 0x0A030000u);
}

TEST_F(ConfigIPTest, ConnectDialogWritesTheDottedAddressAndPort)
{
    struct Case
    {
        const char* given;
        const char* shown;
        const char* typed; // null: left as shown
        const char* result;
    };
    const Case cases[] = {
        { "192.168.1.20", "192.168.1.20", nullptr, "192.168.1.20" },
        { "scanner.local", "0.0.0.0", nullptr, "0.0.0.0" },
        { "scanner.local", "0.0.0.0", "10.0.0.5", "10.0.0.5" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        SockAddress target(QString::fromLatin1(c.given), 6008);
        DQorConnectSockAddr dialog(QStringLiteral("Connect to Instrument"), target);
        dialog.show();
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Connect to Instrument"));
        auto* address = Find<IPAddressCtrl>(dialog, DQorConnectSockAddr::IDC_IPADDRESS);
        auto* port = Find<QLineEdit>(dialog, DQorConnectSockAddr::IDC_PORT);
        EXPECT_EQ(address->text(), QString::fromLatin1(c.shown));
        EXPECT_EQ(port->text(), QStringLiteral("6008"));
        if (c.typed)
            address->setText(QString::fromLatin1(c.typed));
        port->setText(QStringLiteral("7001"));
        // The dialog writes into the target it was given, so the results are read from there and
        // not from the dialog.
        dialog.accept();
        EXPECT_EQ(dialog.result(), QDialog::Accepted);
        EXPECT_EQ(target.GetComputer(), QString::fromLatin1(c.result));
        EXPECT_EQ(target.GetPort(), 7001u);
    }
}

TEST_F(ConfigIPTest, ConnectDialogRefusesAPortOutOfRange)
{
    SockAddress target(QStringLiteral("192.168.1.20"), 6008);
    DQorConnectSockAddr dialog(QStringLiteral("Connect"), target);
    dialog.show();
    // Port numbers have 16 bits, so 65535 is the largest and 70000 must be refused: one message,
    // the dialog still open and the target unchanged.
    Find<QLineEdit>(dialog, DQorConnectSockAddr::IDC_PORT)->setText(QStringLiteral("70000"));
    dialog.accept();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_EQ(m_prompts->shown().size(), 1u);
    EXPECT_EQ(target.GetPort(), 6008u);
    // Leaving by cancel must not write the target either.
    dialog.reject();
    EXPECT_EQ(target.GetComputer(), QStringLiteral("192.168.1.20"));
}

// The real commands, run inside a network namespace of the test's own (a namespace belongs to the thread that
// made it, and so do the programs that thread starts): loopback gets an address, which then becomes another.
TEST(ConfigIPNamespace, StaticAddressIsAppliedToTheAdapterThatHeldThePrimaryAddress)
{
    // The directories are listed because the sbin ones are often not on an ordinary user's search
    // path.
    if (QStandardPaths::findExecutable(QStringLiteral("ip"), { QStringLiteral("/usr/sbin"), QStringLiteral("/sbin"),
                                                               QStringLiteral("/usr/bin"), QStringLiteral("/bin") })
            .isEmpty())
        GTEST_SKIP() << "no ip program";
    // The thread only collects results here. A fatal assertion or skip returns just from the
    // function it stands in, so the checks are made by the test body once the thread has ended.
    int unshareError = 0;
    PrimaryIPv4 before;
    PrimaryIPv4 after;
    bool foundBefore = false;
    bool foundAfter = false;
    bool applied = false;
    QString failure;
    QString listing;
    std::thread inside([&] {
        // Has to succeed before any command runs. Without a namespace of its own the thread would
        // change the machine's real loopback, hence the early return.
        if (::unshare(CLONE_NEWNET) != 0) {
            unshareError = errno;
            return;
        }
        ProcessCommandRunner runner;
        QString output;
        if (runner.Run({ "ip", "link", "set", "lo", "up" }, output) != 0
            || runner.Run({ "ip", "address", "add", "10.9.8.7/24", "dev", "lo" }, output) != 0) {
            failure = output;
            return;
        }
        QorConfigIP config(ReadPrimaryIPv4, runner);
        foundBefore = config.GetPrimaryIPv4(before);
        applied = config.Apply(QorConfigIP::Static, before.adapter, 0x0A090814u, 0xFFFF0000u, failure);
        foundAfter = config.GetPrimaryIPv4(after);
        runner.Run({ "ip", "-4", "-o", "address", "show", "dev", "lo" }, listing);
    });
    inside.join();

    // The variable marks a process that was already started this way. Without it a child that is
    // also refused would start another child, and so on; with it the child reaches the skip
    // further down.
    if (unshareError == EPERM && qEnvironmentVariableIsEmpty("QOR_IN_USER_NAMESPACE")) {
        // Without the right to make one here, a user namespace (where this process is root) can.
        QProcess child;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QOR_IN_USER_NAMESPACE"), QStringLiteral("1"));
        child.setProcessEnvironment(environment);
        // Error output is merged in, so that the text examined below also holds what unshare
        // itself reports.
        child.setProcessChannelMode(QProcess::MergedChannels);
        // -r maps the user to root in a new user namespace and -n adds a network namespace. The
        // filter limits the second run of this program to this one test.
        child.start(QStringLiteral("unshare"), { QStringLiteral("-rn"), QCoreApplication::applicationFilePath(),
                                                 QStringLiteral("--gtest_filter=ConfigIPNamespace.*") });
        if (!child.waitForFinished(120000) || child.exitStatus() != QProcess::NormalExit)
            GTEST_SKIP() << "no namespace could be made";
        const QByteArray output = child.readAll();
        // Tells a refusal from a real failure. A non-zero exit without a failed test in the output
        // means the test never got to run, so it is skipped; with a failed test it goes on to the
        // check below and fails here as well.
        if (output.contains("[  SKIPPED ]") || (child.exitCode() != 0 && !output.contains("[  FAILED  ]")))
            GTEST_SKIP() << "no namespace could be made: " << output.constData();
        EXPECT_EQ(child.exitCode(), 0) << output.constData();
        return;
    }
    if (unshareError != 0)
        GTEST_SKIP() << "no network namespace: " << std::strerror(unshareError);

    ASSERT_TRUE(foundBefore) << failure.toStdString();
    EXPECT_EQ(before.adapter, QStringLiteral("lo"));
    EXPECT_EQ(before.address, inet_addr("10.9.8.7"));
    EXPECT_EQ(before.mask, inet_addr("255.255.255.0"));
    EXPECT_TRUE(before.isStatic);
    ASSERT_TRUE(applied) << failure.toStdString();
    ASSERT_TRUE(foundAfter);
    EXPECT_EQ(after.adapter, QStringLiteral("lo"));
    EXPECT_EQ(after.address, inet_addr("10.9.8.20"));
    EXPECT_EQ(after.mask, inet_addr("255.255.0.0"));
    EXPECT_FALSE(listing.contains(QStringLiteral("10.9.8.7"))) << listing.toStdString();
    EXPECT_TRUE(listing.contains(QStringLiteral("127.0.0.1"))) << listing.toStdString();
}

using ConfigIPScreenshot = DialogTest;

// The fake runner and table keep the picture the same on every machine, whatever its adapters are.
TEST_F(ConfigIPScreenshot, ConfigureIPAddress)
{
    FakeRunner runner;
    QorConfigIP config(Table("192.168.5.17", "255.255.255.0", true, "enp3s0"), runner);
    DQorConfigIP dialog(config);
    const QImage picture = windowshot::Take(dialog, QStringLiteral("configure-ip-address"));
    EXPECT_TRUE(windowshot::LooksLikeWindow(picture, dialog));
    dialog.close();
}

TEST_F(ConfigIPScreenshot, ConnectSocketAddress)
{
    // Given as a dotted address, so the picture shows a filled address control and not the zeros a
    // host name would give.
    SockAddress target(QStringLiteral("192.168.1.20"), 6008);
    DQorConnectSockAddr dialog(QStringLiteral("Connect to Instrument"), target);
    const QImage picture = windowshot::Take(dialog, QStringLiteral("connect-socket-address"));
    EXPECT_TRUE(windowshot::LooksLikeWindow(picture, dialog));
    dialog.close();
}

} // namespace
