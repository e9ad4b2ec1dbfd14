// Measurement-plan steps and the projector messages, against bytes written out by hand.
#include "LinkTestUtil.h"

#include "qorcore/link/messages/KVIPProjector.h"
#include "qorcore/link/messages/KVIPRemoteMPCommand.h"
#include "qorcore/link/messages/ProjectorPly.h"

#include "StoredFormTable.h"

#include <gtest/gtest.h>

using namespace linktest;
using TestBytes::ExpectStoredForms;

namespace {

// The tag that opens the first object of a class in a stream: ffff, the schema number 0, then the
// length of the class name and the name. The length is a little-endian word, so 1400 is 20, the
// letters of KVIPRemoteMPArgument.
QByteArray argumentTag()
{
    return hex("ffff 0000 1400") + ascii("KVIPRemoteMPArgument");
}

// An argument's own bytes, the version and two strings, without any class mark. In a list the
// caller puts that in front: argumentTag() for the first argument, 0180 for the later ones.
QByteArray argument(const char* name, const char* value)
{
    return hex("00") + ustr(QString::fromLatin1(name)) + ustr(QString::fromLatin1(value));
}

// The store, reload and copy tests share this command and compare it with literal values, so a
// change here has to be repeated in their expected bytes and lists.
std::unique_ptr<KVIPRemoteMPCommand> threeArguments()
{
    auto command = std::make_unique<KVIPRemoteMPCommand>();
    command->SetStepName(QStringLiteral("Step"));
    command->SetMPResult(2);
    command->AddArgument(std::make_unique<KVIPRemoteMPArgument>(QStringLiteral("a"), QStringLiteral("1")));
    command->AddArgument(std::make_unique<KVIPRemoteMPArgument>(QStringLiteral("b"), QStringLiteral("2")));
    command->AddArgument(std::make_unique<KVIPRemoteMPArgument>(QStringLiteral("c"), QStringLiteral("3")));
    command->SetMPResultMessage(CStringArray{ QStringLiteral("ok"), QStringLiteral("done") });
    return command;
}

// Joins each argument to "name=value", so that one list comparison checks the count, the order,
// the names and the values.
QStringList argumentsOf(const KVIPRemoteMPCommand& command)
{
    QStringList out;
    for (quint64 i = 0; i < command.GetNumArgs(); ++i)
        out << command.GetArgumentConst(i).GetArgumentName() + "=" + command.GetArgumentConst(i).GetArgumentValue();
    return out;
}

QStringList messageOf(const KVIPRemoteMPCommand& command)
{
    // The line put in beforehand has to be gone afterwards: if GetMPResultMessage appended, the
    // result would start with "replaced" and the comparisons with ok, done would fail.
    CStringArray lines;
    lines.Add(QStringLiteral("replaced"));
    command.GetMPResultMessage(lines);
    return QStringList(lines.values().begin(), lines.values().end());
}

} // namespace

TEST(PlanStepMessages, StoredFormsAndRoundTrips)
{
    // 0180 reads as 0x8001: the high bit marks a reference to a class already named, the rest is
    // its number. Classes and objects share one numbering from 1, so the first argument's class is
    // 1 and that argument is 2. Counts are words, 0300 for three arguments.
    ExpectStoredForms({
        { "new command: result -1, no arguments, no message lines",
          [] { return std::make_unique<KVIPRemoteMPCommand>(); }, hex("00 fffeff00 ffffffff 0000 0000") },
        { "command with three arguments, the later ones by class reference", [] { return threeArguments(); },
          hex("00") + ustr(QStringLiteral("Step")) + hex("02000000 0300") + argumentTag() + argument("a", "1")
              + hex("0180") + argument("b", "2") + hex("0180") + argument("c", "3") + hex("0200")
              + ustr(QStringLiteral("ok")) + ustr(QStringLiteral("done")) },
        { "argument", [] { return std::make_unique<KVIPRemoteMPArgument>(QStringLiteral("n"), QStringLiteral("v")); },
          argument("n", "v") },
        { "projector command items, each with its class",
          [] {
              // The two items differ in class, so the second needs a full tag as well. The empty
              // points list ends in a count of 0000, while the label stores its three ply vectors
              // even when nobody set them.
              auto projector = std::make_unique<KVIPProjector>();
              auto label = std::make_unique<ProjectorTextIdentifier>();
              label->m_name = QStringLiteral("T");
              projector->m_items.Add(std::make_unique<ProjectorPoints>());
              projector->m_items.Add(std::move(label));
              return projector;
          },
          hex("00 0200 ffff 0000 0f00") + ascii("ProjectorPoints") + hex("00 fffeff00 00 00 0000 ffff 0000 1700")
              + ascii("ProjectorTextIdentifier") + hex("00") + ustr(QStringLiteral("T")) + hex("00 00")
              + (hex("00 fffeff00 00") + QByteArray(24, '\0')).repeated(3) },
        { "projector tool calibration file without a tag",
          [] {
              // The file is a member of the message, so its bytes follow the message's version
              // byte directly; the tool calibration inside it is an array element and carries its
              // class tag.
              auto cal = std::make_unique<KVIPProjectorCAL>();
              cal->ToolCalFile().m_name = QStringLiteral("f");
              cal->ToolCalFile().m_toolCals.Add(std::make_unique<ProjectorToolCal>());
              return cal;
          },
          hex("00 00") + ustr(QStringLiteral("f")) + hex("00 0100 ffff 0000 1000") + ascii("ProjectorToolCal")
              + hex("00 fffeff00 00 0000 0000") },
        { "alignment request",
          [] {
              auto align = std::make_unique<KVIPAlignmentProjector>();
              align->m_text1 = QStringLiteral("x");
              align->m_text2 = QStringLiteral("yz");
              return align;
          },
          hex("00") + ustr(QStringLiteral("x")) + ustr(QStringLiteral("yz")) },
    });
}

TEST(PlanStepMessages, ArgumentsReloadInOrder)
{
    KVIPRemoteMPCommand loaded;
    // Loading must drop this argument; if it stayed, the list below would begin with "old=".
    loaded.AddArgument(std::make_unique<KVIPRemoteMPArgument>(QStringLiteral("old"), QString()));
    ASSERT_TRUE(TestBytes::LoadObject(TestBytes::StoreObject(*threeArguments()), loaded));
    EXPECT_EQ(loaded.GetStepName(), "Step");
    EXPECT_EQ(loaded.GetMPResult(), 2);
    EXPECT_EQ(argumentsOf(loaded), QStringList({ "a=1", "b=2", "c=3" }));
    EXPECT_EQ(messageOf(loaded), QStringList({ "ok", "done" }));
}

TEST(PlanStepMessages, CopiesAreDeepAndClearKeepsTheResult)
{
    auto source = threeArguments();
    KVIPRemoteMPCommand copy(*source);
    KVIPRemoteMPCommand assigned;
    // Old contents for the assignment to replace, in the arguments and in the message.
    assigned.AddArgument(std::make_unique<KVIPRemoteMPArgument>(QStringLiteral("old"), QString()));
    assigned.SetMPResultMessage(CStringArray{ QStringLiteral("old") });
    assigned = *source;
    // The source is changed and then destroyed, so a copy that shared its arguments would read
    // a=changed or a deleted object.
    source->GetArgument(0).SetArgumentValue(QStringLiteral("changed"));
    source.reset();
    for (const KVIPRemoteMPCommand* command : { &copy, &assigned }) {
        EXPECT_EQ(command->GetStepName(), "Step");
        EXPECT_EQ(command->GetMPResult(), 2);
        EXPECT_EQ(argumentsOf(*command), QStringList({ "a=1", "b=2", "c=3" }));
        EXPECT_EQ(messageOf(*command), QStringList({ "ok", "done" }));
    }

    copy.Clear();
    EXPECT_EQ(copy.GetStepName(), "");
    EXPECT_EQ(copy.GetNumArgs(), 0u);
    EXPECT_EQ(copy.GetMPResult(), 2);
    EXPECT_EQ(messageOf(copy), QStringList({ "ok", "done" }));
}

TEST(PlanStepMessages, BadInputEndsInTheArchiveException)
{
    // Version, empty step name and result -1; each case goes on from the argument count. ff7f
    // announces 32767 arguments with bytes for one. The first and last cases are complete streams,
    // so they must fail on the element's class or the null mark, not on running out of bytes.
    const QByteArray start = hex("00 fffeff00 ffffffff");
    struct Case
    {
        const char* what;
        QByteArray bytes;
    } cases[] = {
        { "an argument list of another class",
          start + hex("0100 ffff 0000 1300") + ascii("KVIPRemoteMPCommand") + hex("00 fffeff00 ffffffff 0000 0000") },
        { "more arguments than bytes", start + hex("ff7f") + argumentTag() + argument("a", "1") },
        { "a message list cut short", start + hex("0000 0200") + ustr(QStringLiteral("ok")) },
        { "a null argument", start + hex("0100 0000 0000") },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KVIPRemoteMPCommand command;
        EXPECT_THROW(TestBytes::LoadDamaged(c.bytes, command), CArchiveException);
    }

    // The argument is well formed and of a known class; what rules it out is the class the
    // projector's array holds.
    KVIPProjector projector;
    EXPECT_THROW(TestBytes::LoadDamaged(hex("00 0100") + argumentTag() + argument("a", "1"), projector),
                 CArchiveException)
        << "a projector takes command items only";
}
