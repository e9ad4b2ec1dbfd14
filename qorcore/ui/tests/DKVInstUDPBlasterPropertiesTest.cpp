// The point stream's properties dialog: it opens on the blaster's values, choosing the subnet empties the host,
// OK refuses a missing port or host, and only OK writes the values back.
#include "DialogTestSupport.h"

#include "qorcore/ui/DKVInstUDPBlasterProperties.h"
#include "qorcore/ui/QorDataExchange.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>

namespace {

using D = DKVInstUDPBlasterProperties;

// The cast is unchecked, so W has to be the actual widget type of the control with this id.
template <typename W>
W* find(D& dialog, int id)
{
    return static_cast<W*>(QorDataExchange::FindControl(dialog, id));
}

// Adds nothing to its base; it only gives these tests a suite name of their own.
class BlasterPropertiesTest : public DialogTest
{
};

TEST_F(BlasterPropertiesTest, TheSubnetEmptiesTheHostAndOkChecksPortAndHost)
{
    KVInstUDPBlaster blaster;
    blaster.m_pointsEnabled = 1;
    // The host field shows the name without its surrounding blanks, and having a name opens the
    // dialog on the single destination. Port 0 sets up the first refusal.
    blaster.m_destination.Set(QStringLiteral(" pc7 "), 0);
    std::vector<QString> hosts;
    WhenShown<D>([&](D& dialog) {
        EXPECT_TRUE(find<QRadioButton>(dialog, D::IDC_SINGLE)->isChecked());
        EXPECT_EQ(find<QLineEdit>(dialog, D::IDC_HOST)->text(), QStringLiteral("pc7"));
        EXPECT_TRUE(find<QLineEdit>(dialog, D::IDC_HOST)->isEnabled());
        // Port 0 while streaming: refused, the dialog stays.
        dialog.accept();
        // A valid port lets the next accept get as far as the host check, so the two messages
        // arrive in the order port, then host.
        find<QLineEdit>(dialog, D::IDC_PORT)->setText(QStringLiteral("10002"));
        find<QLineEdit>(dialog, D::IDC_HOST)->clear();
        // A single destination without a host: refused.
        dialog.accept();
        // Broadcast needs no host, so the host field is disabled and the final accept passes with
        // it empty.
        find<QRadioButton>(dialog, D::IDC_BROADCAST)->click();
        hosts.push_back(find<QLineEdit>(dialog, D::IDC_HOST)->text());
        EXPECT_FALSE(find<QLineEdit>(dialog, D::IDC_HOST)->isEnabled());
        find<QRadioButton>(dialog, D::IDC_WORLD)->click();
        dialog.accept();
    });
    // Runs the handler above while the dialog is open and returns true because the last accept
    // succeeded.
    ASSERT_TRUE(blaster.BlastUDPProperties());
    const auto shown = m_prompts->shown();
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0].text, QStringLiteral("A non-zero port number is required for UDP transmission."));
    EXPECT_EQ(shown[1].text,
              QStringLiteral("Computer name or IP is required for single destination (directed) UDP."));
    EXPECT_EQ(hosts, std::vector<QString>{ QString() });
    EXPECT_EQ(blaster.m_destination.GetComputer(), QString());
    EXPECT_EQ(blaster.m_destination.GetPort(), 10002u);
    EXPECT_EQ(blaster.m_frameOfReference, KVInstUDPBlaster::World);
}

TEST_F(BlasterPropertiesTest, NothingStreamedDisablesTheDestinationAndCancelChangesNothing)
{
    // A new blaster streams nothing and has no host, so the dialog opens on broadcast with the
    // port disabled. Ticking the frames box is enough to enable it.
    KVInstUDPBlaster blaster;
    WhenShown<D>([&](D& dialog) {
        EXPECT_TRUE(find<QRadioButton>(dialog, D::IDC_BROADCAST)->isChecked());
        EXPECT_FALSE(find<QLineEdit>(dialog, D::IDC_PORT)->isEnabled());
        find<QCheckBox>(dialog, D::IDC_FRAMES)->click();
        EXPECT_TRUE(find<QLineEdit>(dialog, D::IDC_PORT)->isEnabled());
        dialog.reject();
    });
    EXPECT_FALSE(blaster.BlastUDPProperties());
    // The ticked box lived only in the dialog; reject() drops it, so the blaster keeps its 0.
    EXPECT_EQ(blaster.m_framesEnabled, 0);
}

} // namespace
