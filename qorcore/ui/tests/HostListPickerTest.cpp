// The host-list pickers against the simulated host: what an opening of the list fetches, how the list's closing
// ends the opening, and what a silent host leaves in the list.
#include "WindowShot.h"
#include "qorcore/link/messages/KVIPObjectQuery.h"
#include "testsupport/SimHostFixture.h"
#include "qorcore/ui/DialogKit.h"
#include "qorcore/ui/HostListPickers.h"

#include "qorcore/foundation/QorLanguageSupport.h"

#include <QAbstractItemView>
#include <QDialog>
#include <QFormLayout>
#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>
#include <functional>
#include <memory>

namespace {

using namespace linktest;
using HostListPickerTest = HostedInstrumentTest;

QStringList Entries(const QComboBox& box)
{
    QStringList entries;
    for (int i = 0; i < box.count(); ++i)
        entries << box.itemText(i);
    return entries;
}

// Each picker with what the simulated host answers it, the request line the host prints and the entry a silent
// host leaves.
struct PickerCase
{
    const char* name;
    std::function<std::unique_ptr<HostNamePicker>(KVInstBase*)> make;
    QStringList hostNames;
    QByteArray request;
    QString unavailable;
};

std::vector<PickerCase> PickerCases()
{
    return {
        { "collection",
          [](KVInstBase* base) {
              return base ? std::make_unique<CollectionNamePicker>(*base) : std::make_unique<CollectionNamePicker>();
          },
          { QStringLiteral("A"), QStringLiteral("Survey") },
          "GOT KVIPCollectionList",
          QStringLiteral("** Unable to obtain collection list from KV") },
        { "group",
          [](KVInstBase* base) {
              return base ? std::make_unique<GroupNamePicker>(*base) : std::make_unique<GroupNamePicker>();
          },
          { QStringLiteral("Points"), QStringLiteral("Frames"), QStringLiteral("Nests") },
          "GOT KVIPContainerList",
          QStringLiteral("** Unable to obtain list from KV") },
    };
}

} // namespace

TEST(HostNamePicker, DroppedWidthIsTheWidestTextWithAnEdgeOnEitherSideAndAScrollBar)
{
    const auto tenPerCharacter = [](const QString& text) { return int(text.size()) * 10; };
    const QStringList entries = { QStringLiteral("abc"), QStringLiteral("abcdefgh"), QStringLiteral("a") };
    EXPECT_EQ(80 + 2 * 2 + 17, HostNamePicker::DroppedWidthFor(entries, tenPerCharacter, 2, 17));
    EXPECT_EQ(2 * 2 + 17, HostNamePicker::DroppedWidthFor({}, tenPerCharacter, 2, 17));
}

TEST_F(HostListPickerTest, EachOpeningFetchesTheNamesInOrderAndReplacesTheEarlierEntries)
{
    for (const PickerCase& c : PickerCases()) {
        SCOPED_TRACE(c.name);
        const auto picker = c.make(&inst);
        picker->setEditable(true);
        picker->addItems({ QStringLiteral("stale"), QStringLiteral("entries") });

        picker->OnDropdown();
        EXPECT_TRUE(host.saw(c.request)) << host.output().constData();
        EXPECT_EQ(c.hostNames, Entries(*picker));
        EXPECT_EQ(1, picker->IsDropActive());
        // The dropped list is made wide enough for the names.
        EXPECT_GT(picker->GetDroppedWidth(), picker->fontMetrics().horizontalAdvance(c.hostNames.last()));
        EXPECT_EQ(picker->GetDroppedWidth(), picker->view()->minimumWidth());

        // A second opening asks again and does not pile the names up.
        picker->OnDropdown();
        EXPECT_TRUE(host.saw(c.request));
        EXPECT_EQ(c.hostNames, Entries(*picker));
    }
}

TEST_F(HostListPickerTest, EscapeRestoresTheTypedTextAndAChoiceFromTheListIsKept)
{
    QWidget window;
    auto* picker = new CollectionNamePicker(inst, &window);
    picker->setEditable(true);
    picker->resize(200, picker->sizeHint().height());
    window.resize(240, 200);
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));

    struct Case
    {
        QString typed;
        QString afterEscape;
    };
    // With nothing typed there is nothing to put back: the box keeps the first fetched name.
    const Case cases[] = { { QStringLiteral("my collection"), QStringLiteral("my collection") },
                           { QString(), QStringLiteral("A") } };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        picker->setEditText(c.typed);
        picker->showPopup();
        ASSERT_TRUE(picker->view()->isVisible());
        EXPECT_EQ(1, picker->IsDropActive());
        EXPECT_EQ(c.typed, picker->GetSavedText());
        // The fetched names replaced the typed text while the list is open.
        EXPECT_EQ(QStringLiteral("A"), picker->currentText());

        QTest::keyClick(picker->view(), Qt::Key_Escape);
        ASSERT_TRUE(waitUntil([&] { return !picker->IsDropActive(); }));
        EXPECT_FALSE(picker->view()->isVisible());
        EXPECT_EQ(c.afterEscape, picker->currentText());
    }

    picker->setEditText(QStringLiteral("my collection"));
    picker->showPopup();
    ASSERT_TRUE(picker->view()->isVisible());
    QTest::keyClick(picker->view(), Qt::Key_Down);
    QTest::keyClick(picker->view(), Qt::Key_Return);
    // The choice ends the opening at once; the close that came before it must not put the typed text back later.
    EXPECT_EQ(0, picker->IsDropActive());
    QCoreApplication::processEvents();
    EXPECT_EQ(QStringLiteral("Survey"), picker->currentText());
    EXPECT_TRUE(picker->GetSavedText().isEmpty());
}

TEST_F(HostListPickerTest, APickerWithoutAnInterfaceOpensItsListUnchangedAndAsksNothing)
{
    for (const PickerCase& c : PickerCases()) {
        SCOPED_TRACE(c.name);
        const auto picker = c.make(nullptr);
        picker->setEditable(true);
        picker->addItems({ QStringLiteral("kept"), QStringLiteral("as is") });
        picker->setEditText(QStringLiteral("typed"));
        picker->OnDropdown();
        EXPECT_EQ(QStringList({ QStringLiteral("kept"), QStringLiteral("as is") }), Entries(*picker));
        EXPECT_EQ(QStringLiteral("typed"), picker->currentText());
        EXPECT_EQ(0, picker->IsDropActive());
    }
    // A request made afterwards reaches the host behind anything the pickers might have sent.
    quint64 id = 0;
    qint16 index = 0;
    ASSERT_TRUE(inst.SelectInstrumentInKV(id, index));
    ASSERT_TRUE(host.saw("GOT KVIPRequestInstrument"));
    EXPECT_FALSE(host.output().contains("GOT KVIPCollectionList"));
    EXPECT_FALSE(host.output().contains("GOT KVIPContainerList"));
}

TEST_F(HostListPickerTest, EachOpeningTheHostLeavesUnansweredAddsTheErrorEntryToTheEarlierEntries)
{
    for (const PickerCase& c : PickerCases()) {
        SCOPED_TRACE(c.name);
        const auto picker = c.make(&inst);
        picker->OnDropdown();
        ASSERT_EQ(c.hostNames, Entries(*picker));

        host.command("silent 1");
        ASSERT_TRUE(host.saw("OK silent"));
        // The host never answers: a short wait shows the same as the full one.
        picker->SetHostTimeout(0.2);
        picker->OnDropdown();
        picker->OnDropdown();
        EXPECT_EQ(c.hostNames + QStringList({ c.unavailable, c.unavailable }), Entries(*picker));

        host.command("silent 0");
        ASSERT_TRUE(host.saw("OK silent"));
    }
}

TEST_F(HostListPickerTest, WhileItWaitsForTheHostThePickerShowsTheWaitCursorAndOpensNoSecondList)
{
    QWidget window;
    auto* picker = new CollectionNamePicker(inst, &window);
    // An empty box would open no list anyway.
    picker->addItem(QStringLiteral("earlier"));
    window.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&window));
    host.command("silent 1");
    ASSERT_TRUE(host.saw("OK silent"));
    picker->SetHostTimeout(0.3);

    // The wait serves the event loop, so the timer comes round during it, as a second click on the box would.
    bool ranDuringWait = false;
    bool listShownDuringWait = true;
    Qt::CursorShape cursorDuringWait = Qt::ArrowCursor;
    QTimer::singleShot(0, picker, [&] {
        ranDuringWait = picker->IsDropActive() != 0;
        if (const QCursor* cursor = QApplication::overrideCursor())
            cursorDuringWait = cursor->shape();
        picker->showPopup();
        listShownDuringWait = picker->view()->isVisible();
    });
    picker->showPopup();
    ASSERT_TRUE(ranDuringWait);
    EXPECT_EQ(Qt::WaitCursor, cursorDuringWait);
    EXPECT_FALSE(listShownDuringWait);
    EXPECT_EQ(nullptr, QApplication::overrideCursor());
    EXPECT_TRUE(picker->view()->isVisible());
    picker->hidePopup();

    // Only the one opening asked the host: the container request behind it is the next thing the host got.
    host.command("silent 0");
    ASSERT_TRUE(host.saw("OK silent"));
    ASSERT_TRUE(inst.GetContainerList(10));
    ASSERT_TRUE(host.saw("GOT KVIPContainerList"));
    EXPECT_EQ(1, host.output().count("GOT KVIPCollectionList"));
}

// A small dialog with both pickers, the group picker's list open with the host's names.
using HostListPickerScreenshot = HostedInstrumentTest;

TEST_F(HostListPickerScreenshot, DialogWithBothPickersAndTheGroupListOpen)
{
    QDialog dialog;
    dialog.setWindowTitle(QorLang[QStringLiteral("Measurement Target")]);
    auto* layout = new QVBoxLayout(&dialog);
    auto* form = new QFormLayout;
    auto* collection = new CollectionNamePicker(inst, &dialog);
    auto* group = new GroupNamePicker(inst, &dialog);
    collection->setEditable(true);
    group->setEditable(true);
    collection->setEditText(QStringLiteral("A"));
    group->setEditText(QStringLiteral("Points"));
    collection->setMinimumWidth(180);
    form->addRow(new QLabel(QorLang[QStringLiteral("Collection:")], &dialog), collection);
    form->addRow(new QLabel(QorLang[QStringLiteral("Group:")], &dialog), group);
    layout->addLayout(form);
    layout->addStretch(1);
    layout->addLayout(dialogkit::OkCancelRow(dialog).row);
    dialog.resize(300, 200);
    dialog.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&dialog));

    group->showPopup();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(group->view()->window()));
    EXPECT_EQ(3, group->count());
    const QImage picture = windowshot::Take(dialog, QStringLiteral("host-list-pickers"));
    EXPECT_TRUE(windowshot::LooksLikeWindow(picture, dialog));
    group->hidePopup();
}
