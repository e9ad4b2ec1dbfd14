/*
 * Checks the language table against real files: reading format versions 0 to 4, writing version 4,
 * collecting missing phrases, start-up settings, the host's sign-on, import and export, searches
 * and dialogs. S, Version4Body and Version4File build the file bytes by hand, so reader and writer
 * are held to a fixed format and not just to each other. The fixture gives each test a temporary
 * folder with a stock and a user part and catches the prompts. Where a file lies matters: a
 * language from the stock folder collects no new phrases, one from elsewhere does.
 */
#include "qorcore/foundation/QorArchiver.h"
#include "qorcore/foundation/QorLanguageDialogs.h"
#include "qorcore/foundation/QorLanguageSupport.h"
#include "qorcore/link/messages/KVIPSignOn.h"

#include "platform/CMemFile.h"
#include "platform/MessageWindow.h"
#include "platform/Prompts.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include "TestFiles.h"

#include <gtest/gtest.h>
#include <random>

namespace {

// The class library's Unicode string form of a short text: FF, FFFE, the length byte, then UTF-16LE.
QByteArray S(const QString& text)
{
    QByteArray bytes = QByteArray::fromHex("fffeff");
    // A single length byte is right only for texts of fewer than 255 characters; longer ones have
    // another form, which this helper does not build.
    bytes.append(char(text.size()));
    for (const QChar c : text) {
        // Low byte first: J, U+004A, becomes 4a 00.
        bytes.append(char(c.unicode() & 0xFF));
        bytes.append(char(c.unicode() >> 8));
    }
    return bytes;
}

// Counts take 16 bits and integers 32 bits, both with the low byte first.
const QByteArray kCount1 = QByteArray::fromHex("0100");
const QByteArray kInt7 = QByteArray::fromHex("07000000");

// The plain body of a version-4 file: name "Deutsch", the integer 1, tag "t", one pair, one missing phrase, and the
// CRC-32 of those 64 bytes (0x6CBDD399, little-endian).
QByteArray Version4Body()
{
    // The parts take 18 + 4 + 6 + 2 + 10 + 8 + 2 + 14 = 64 bytes. A change to any of them needs a
    // new CRC at the end, or the reader refuses the file.
    return S("Deutsch") + QByteArray::fromHex("01000000") + S("t") + kCount1 + S("Yes") + S("Ja") + kCount1 + S("Later")
           + QByteArray::fromHex("99d3bd6c");
}

// Puts the clear header in front of the enciphered body: the version byte 4, the integer 1 and the
// body's length, nine bytes in all. With the 68-byte body the file has 77 bytes.
QByteArray Version4File()
{
    CMemFile body;
    const QByteArray plain = Version4Body();
    body.Write(plain.constData(), plain.size());
    QorArchiver().ConvertMemFile(body, 1);
    QByteArray file = QByteArray::fromHex("04"
                                          "01000000");
    // Enciphering keeps the length, so this is 68 and is stored as 44 00 00 00.
    const quint32 n = quint32(body.GetLength());
    file.append(char(n & 0xFF)).append(char(n >> 8 & 0xFF)).append(char(n >> 16 & 0xFF)).append(char(n >> 24));
    return file + body.Data();
}

class LanguageFileTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Has to come before the first QSettings object, as existing ones keep their old path.
        QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_dir.filePath(QStringLiteral("settings")));
        auto prompts = std::make_unique<ScriptedPrompts>();
        // Install owns the object from the next line on; this pointer is valid until TearDown.
        m_prompts = prompts.get();
        m_previous = QorPrompts::Install(std::move(prompts));
        // Tests write to names such as user/de.lan, so both folders are made up front.
        QDir(m_dir.path()).mkpath(QStringLiteral("stock"));
        QDir(m_dir.path()).mkpath(QStringLiteral("user"));
    }
    void TearDown() override
    {
        // Empties the stored language path and pending file, so that a later start-up test does
        // not pick them up.
        Profile().clear();
        QorPrompts::Install(std::move(m_previous));
    }

    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(TestFiles::WriteAll(path, bytes));
        return path;
    }
    static QByteArray Read(const QString& path) { return TestFiles::ReadAll(path); }
    static std::unique_ptr<QSettings> ProfilePtr()
    {
        auto s = std::make_unique<QSettings>(QSettings::IniFormat, QSettings::UserScope, QStringLiteral("Quorvane"),
                                             QCoreApplication::applicationName());
        // The tests can use bare key names, because the group is already open in the object that
        // is returned.
        s->beginGroup(QStringLiteral("Settings"));
        return s;
    }
    // Each call replaces the static object, which destroys the one before and so writes out its
    // pending changes. A returned reference is therefore good only until the next call and should
    // be used at once.
    static QSettings& Profile()
    {
        static std::unique_ptr<QSettings> s;
        s = ProfilePtr();
        return *s;
    }

    QTemporaryDir m_dir;
    ScriptedPrompts* m_prompts = nullptr;
    std::unique_ptr<QorPrompts> m_previous;
};

TEST_F(LanguageFileTest, ReadsEveryClearVersion)
{
    // All clear versions end with the same pairs and phrases; they differ only in what stands
    // before them.
    const QByteArray pairsAndPhrases = kCount1 + S("Yes") + S("Ja") + kCount1 + S("Later");
    // Versions 1 and 3 have an integer after the name, versions 0 and 2 go straight on to the
    // pairs.
    const struct
    {
        const char* name;
        QByteArray bytes;
    } files[] = {
        { "v0.lan", QByteArray(1, '\0') + S("Deutsch") + pairsAndPhrases },
        { "v1.lan", QByteArray(1, '\1') + S("Deutsch") + kInt7 + pairsAndPhrases },
        { "v2.lan", QByteArray(1, '\2') + S("Deutsch") + pairsAndPhrases },
        { "v3.lan", QByteArray(1, '\3') + S("Deutsch") + kInt7 + pairsAndPhrases },
    };
    for (const auto& f : files) {
        QorLanguageSupport table;
        // The second argument is 0 for a load that reports errors in a prompt and 1 for a silent
        // one.
        ASSERT_EQ(table.LoadLanguage(Write(QString::fromLatin1(f.name), f.bytes), 0), 1) << f.name;
        EXPECT_TRUE(table.IsActive());
        EXPECT_EQ(table.GetLanguageName(), QStringLiteral("Deutsch"));
        EXPECT_EQ(table[QStringLiteral("Yes")], QStringLiteral("Ja"));
        // The lookup of a phrase that has a translation has not added it to this list.
        EXPECT_EQ(table.GetMissingPhrases(), QStringList{ QStringLiteral("Later") });
    }
    EXPECT_TRUE(m_prompts->shown().empty());
}

TEST_F(LanguageFileTest, ReadsAndWritesVersion4ByteForByte)
{
    const QString path = Write(QStringLiteral("user/de.lan"), Version4File());
    QorLanguageSupport table;
    ASSERT_EQ(table.LoadLanguage(path, 0), 1);
    EXPECT_EQ(table.GetLanguageName(), QStringLiteral("Deutsch"));
    EXPECT_EQ(table.GetTag(), QStringLiteral("t"));
    EXPECT_EQ(table[QStringLiteral("Yes")], QStringLiteral("Ja"));

    const QString copy = m_dir.filePath(QStringLiteral("user/copy.lan"));
    ASSERT_EQ(table.SaveLanguage(copy), 1);
    // Equal bytes mean that saving adds nothing variable, such as a time or a random vector, and
    // works out the same CRC as the constant above.
    EXPECT_EQ(Read(copy).toHex(), Version4File().toHex());
    // The enciphered body hides the text.
    EXPECT_FALSE(Read(copy).contains(S("Deutsch")));
}

TEST_F(LanguageFileTest, DamagedOrForeignFileReportsTheErrorAndKeepsTheTableInUse)
{
    QorLanguageSupport table;
    // The table starts with a good language, so that the loop can see whether a failed load
    // disturbs it.
    ASSERT_EQ(table.LoadLanguage(Write(QStringLiteral("user/de.lan"), Version4File()), 0), 1);

    QByteArray flipped = Version4File();
    // Byte 30 of the file is byte 21 of the body, after the nine header bytes. In cipher feedback
    // the flip changes the same bit of the plain text and garbles the block that follows, so the
    // body no longer fits its CRC.
    flipped[30] = char(flipped[30] ^ 0x01);
    // A huge pair count in a clear file must be refused before anything is allocated for it.
    const QByteArray hugeCount = QByteArray(1, '\0') + S("X")
                                 + QByteArray::fromHex("ffff"
                                                       "ffffff7f")
                                 + S("a");
    // The third case starts with a byte that is no known version. The last one announces a body of
    // two bytes, too short even for the CRC of four.
    const QByteArray cases[] = { flipped, hugeCount, QByteArray("PK\3\4 not a language file"),
                                 QByteArray::fromHex("04"
                                                     "01000000"
                                                     "02000000"
                                                     "abcd") };
    int n = 0;
    for (const QByteArray& bytes : cases) {
        // Without this the prompts of earlier cases would add up and the count of one would fail.
        m_prompts->clear();
        // n goes up here, so a failure message shows the number of the case counted from 1.
        const QString path = Write(QStringLiteral("bad%1.lan").arg(n++), bytes);
        EXPECT_EQ(table.LoadLanguage(path, 0), 0) << n;
        ASSERT_EQ(m_prompts->shown().size(), 1u) << n;
        EXPECT_EQ(m_prompts->shown()[0].text,
                  QStringLiteral("Error reading Language File:\n%1\nVersion incompatibility suspected.").arg(path));
        EXPECT_TRUE(table.IsActive());
        EXPECT_EQ(table[QStringLiteral("Yes")], QStringLiteral("Ja"));
    }

    m_prompts->clear();
    // bad0.lan is the flipped file that the loop has written. A silent load returns 0 for a
    // damaged and for a missing file without a prompt.
    EXPECT_EQ(table.LoadLanguage(m_dir.filePath(QStringLiteral("bad0.lan")), 1), 0);
    EXPECT_EQ(table.LoadLanguage(m_dir.filePath(QStringLiteral("none.lan")), 1), 0);
    EXPECT_TRUE(m_prompts->shown().empty());
    EXPECT_EQ(table.LoadLanguage(m_dir.filePath(QStringLiteral("none.lan")), 0), 0);
    ASSERT_EQ(m_prompts->shown().size(), 1u);
    // A file that cannot be opened has a message of its own, apart from the one for unreadable
    // content.
    EXPECT_TRUE(m_prompts->shown()[0].text.startsWith(QStringLiteral("Could not open Language File:\n")));
}

TEST_F(LanguageFileTest, UserLanguageCollectsMissingPhrasesOnceAndSavesThemAtExit)
{
    const QString path = Write(QStringLiteral("user/de.lan"), Version4File());
    QorLanguageSupport table;
    // The file lies outside this folder, which makes it a user language that may collect phrases
    // and be written back.
    table.SetStockLangDir(m_dir.filePath(QStringLiteral("stock")));
    ASSERT_EQ(table.LoadLanguage(path, 0), 1);
    // A translation of blanks counts as none: the lookup gives the English text back but does not
    // list the phrase as missing.
    table.AddMap(QStringLiteral("Blank"), QStringLiteral("  "));
    EXPECT_EQ(table[QStringLiteral("Blank")], QStringLiteral("Blank"));
    EXPECT_EQ(table.SaveMissingIfNeeded(), 0); // nothing new yet

    EXPECT_EQ(table[QStringLiteral("Open")], QStringLiteral("Open"));
    // The second lookup finds the phrase already in the list, so it appears there once.
    EXPECT_EQ(table[QStringLiteral("Open")], QStringLiteral("Open"));
    EXPECT_EQ(table.GetMissingPhrases(), (QStringList{ QStringLiteral("Later"), QStringLiteral("Open") }));
    QorLanguageSupport::LangType kind;
    QString current;
    table.GetCurrentLanguageInfo(kind, current);
    EXPECT_EQ(kind, QorLanguageSupport::UserLanguage);
    EXPECT_EQ(current, path);

    EXPECT_EQ(table.SaveMissingIfNeeded(), 1);
    // A second table reads the file again, so the phrases are known to be on disk and not just in
    // memory.
    QorLanguageSupport reread;
    ASSERT_EQ(reread.LoadLanguage(path, 0), 1);
    EXPECT_EQ(reread.GetMissingPhrases(), (QStringList{ QStringLiteral("Later"), QStringLiteral("Open") }));
}

TEST_F(LanguageFileTest, StockLanguageCollectsNothing)
{
    const QString path = Write(QStringLiteral("stock/de.lan"), Version4File());
    const QByteArray before = Read(path);
    QorLanguageSupport table;
    table.SetStockLangDir(m_dir.filePath(QStringLiteral("stock")));
    // The folder comes back with a slash at its end, although it was set without one.
    EXPECT_EQ(table.GetStockLangDir(), m_dir.filePath(QStringLiteral("stock/")));
    ASSERT_EQ(table.LoadLanguage(path, 0), 1);
    EXPECT_EQ(table[QStringLiteral("Open")], QStringLiteral("Open"));
    // Later comes from the file itself; the lookup of Open has added nothing.
    EXPECT_EQ(table.GetMissingPhrases(), QStringList{ QStringLiteral("Later") });
    EXPECT_EQ(table.SaveMissingIfNeeded(), 0);
    // A stock language is not written back, so the file still has its first bytes.
    EXPECT_EQ(Read(path), before);
    QStringList stock;
    table.GetStockLangFiles(stock);
    EXPECT_EQ(stock, QStringList{ path });
}

TEST_F(LanguageFileTest, NewFileStartsAnActiveEmptyLanguageAndNotifiesListeners)
{
    int notified = 0;
    MessageWindow window(QStringLiteral("listener"), [&notified](unsigned message, quint64 w, qint64 l) {
        // Listeners get the message number they registered, with both parameters 0.
        if (message == WM_USER + 7 && w == 0 && l == 0)
            ++notified;
    });
    QorLanguageSupport table;
    table.AddLanguageChangeEventListener(&window, WM_USER + 7);
    {
        // This listener is gone before the first notification, so the table has to cope with an
        // object that died without being taken off the list.
        QObject gone;
        table.AddLanguageChangeEventListener(&gone, WM_USER + 8);
    }
    const QString path = m_dir.filePath(QStringLiteral("user/new.lan"));
    // Writes the file at once, makes the empty language active and notifies, all in this one call.
    table.OnNewFile(path);
    EXPECT_EQ(notified, 1);
    EXPECT_TRUE(table.IsActive());
    EXPECT_EQ(table.GetLanguageName(), QStringLiteral("New Language"));
    EXPECT_TRUE(QFile::exists(path));
    // The lookup is made for its side effect: it puts the phrase on the missing list.
    table[QStringLiteral("Save")];
    EXPECT_EQ(table.GetMissingPhrases(), QStringList{ QStringLiteral("Save") });
    ASSERT_EQ(table.LoadLanguage(path, 0), 1);
    // Loading notifies as well, so the count goes from 1 to 2.
    EXPECT_EQ(notified, 2);
}

TEST_F(LanguageFileTest, StartUpReadsTheSettingsAndStoresThemBack)
{
    const QString path = Write(QStringLiteral("user/de.lan"), Version4File());
    // The blanks around the path have to be trimmed, both for opening the file and for the value
    // stored back later.
    Profile().setValue(QStringLiteral("LanguageFilePath"), QStringLiteral("  %1 ").arg(path));
    Profile().setValue(QStringLiteral("LanguageFileDlgFontSize"), 11);
    QorLanguageSupport table;
    // Without arguments the file is chosen from the stored settings.
    EXPECT_TRUE(table.LoadLanguage());
    EXPECT_EQ(table[QStringLiteral("Yes")], QStringLiteral("Ja"));
    EXPECT_EQ(table.dlgFontSize, 11);
    // No font name was stored, so the default stays, while the stored size replaces its default.
    EXPECT_EQ(table.dlgFontName, QStringLiteral("MS Sans Serif"));

    table.dlgFontName = QStringLiteral("DejaVu Sans");
    table.WriteSettingsToRegistry();
    EXPECT_EQ(Profile().value(QStringLiteral("LanguageFileDlgFontName")).toString(), QStringLiteral("DejaVu Sans"));
    EXPECT_EQ(Profile().value(QStringLiteral("LanguageFilePath")).toString(), path);
}

TEST_F(LanguageFileTest, HostSignOnPathIsTakenOnlyFromTheStockFolder)
{
    const QString stockFile = Write(QStringLiteral("stock/de.lan"), Version4File());
    // The same valid content in another place, so a refusal can only come from the path.
    const QString elsewhere = Write(QStringLiteral("user/de.lan"), Version4File());
    QorLanguageSupport table;
    table.SetStockLangDir(m_dir.filePath(QStringLiteral("stock")));
    EXPECT_FALSE(table.LoadLanguage()); // no language chosen: pending mode

    KVIPSignOn signOn;
    signOn.languageFlag = 1;
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("stock/folder.lan")));
    ASSERT_TRUE(QFile::link(elsewhere, m_dir.filePath(QStringLiteral("stock/link.lan"))));
    // Each path breaks one condition: it lies elsewhere, leaves the stock folder through its
    // parent, has another extension, names a folder, is a link to a file elsewhere, or does not
    // exist. None of them may become the pending language.
    for (const QString& refused :
         { elsewhere, m_dir.filePath(QStringLiteral("stock/../user/de.lan")),
           m_dir.filePath(QStringLiteral("stock/notes.txt")), m_dir.filePath(QStringLiteral("stock/folder.lan")),
           m_dir.filePath(QStringLiteral("stock/link.lan")), m_dir.filePath(QStringLiteral("stock/missing.lan")) }) {
        signOn.languageFile = refused;
        table.OnKVIPSignOn(signOn);
        EXPECT_TRUE(Profile().value(QStringLiteral("PendingLanguageFile")).toString().isEmpty())
            << refused.toStdString();
    }
    // Refused paths are passed over without a prompt.
    EXPECT_TRUE(m_prompts->shown().empty());

    // The answer is queued first because the prompt asks for it during the sign-on call.
    m_prompts->QueueAnswer(Prompt::IDNO);
    signOn.languageFile = stockFile;
    table.OnKVIPSignOn(signOn);
    // The choice is stored even though the user declined to exit, so it applies at the next start.
    EXPECT_EQ(Profile().value(QStringLiteral("PendingLanguageFile")).toString(), stockFile);
    ASSERT_EQ(m_prompts->shown().size(), 1u);
    EXPECT_EQ(m_prompts->shown()[0].text,
              QStringLiteral("Application must be restarted to apply language translation changes.  Exit now?"));
    table.OnKVIPSignOn(signOn); // the same language again asks nothing
    EXPECT_EQ(m_prompts->shown().size(), 1u);

    // The next start uses the pending stock language, which is not stored as the user's own.
    QorLanguageSupport next;
    // The new table has to know the stock folder before it loads, since the pending file belongs
    // there.
    next.SetStockLangDir(m_dir.filePath(QStringLiteral("stock")));
    EXPECT_TRUE(next.LoadLanguage());
    EXPECT_EQ(next[QStringLiteral("Yes")], QStringLiteral("Ja"));
    next.WriteSettingsToRegistry();
    EXPECT_TRUE(Profile().value(QStringLiteral("LanguageFilePath")).toString().isEmpty());
}

TEST_F(LanguageFileTest, ExportThenImportKeepsMultiLineTextsAndImportReplacesOnlyOnSuccess)
{
    QorLanguageSupport table;
    // Without a path the table is active but has no file behind it.
    table.OnNewFile();
    table.AddMap(QStringLiteral("Could not open Language File:\n%s"), QStringLiteral("Sprachdatei nicht lesbar:\n%s"));
    table.AddMap(QStringLiteral("Yes, go"), QStringLiteral("Ja, los"));
    // The backslash followed by n must come back as these two characters and not as a line break.
    // The other texts bring a real line break, commas, quotes and letters outside ASCII.
    table.AddMap(QStringLiteral("C:\\new"), QStringLiteral("Ünïcödé \"quoted\""));
    const QString csv = m_dir.filePath(QStringLiteral("export.csv"));
    ASSERT_EQ(table.ExportLanguageData(csv), 1);
    // Three pairs give three line ends, so the line break inside the first text is not written as
    // one.
    EXPECT_EQ(Read(csv).count("\r\n"), 3);

    QorLanguageSupport other;
    other.AddMap(QStringLiteral("Old"), QStringLiteral("Alt"));
    // With 0 the import replaces the pairs, so Old has to be gone when the two tables are
    // compared.
    ASSERT_EQ(other.ImportLanguageData(csv, 0), 1);
    EXPECT_EQ(other.GetTranslations(), table.GetTranslations());

    // A row whose two items are equal or empty adds nothing; merge keeps what is there.
    const QString rows = Write(QStringLiteral("rows.CSV"), "Same,Same\r\nEmpty,\r\nNo,Nein\r\nlonely\r\n");
    ASSERT_EQ(other.ImportLanguageData(rows, 1), 1);
    EXPECT_EQ(other.GetTranslations().size(), 4);
    EXPECT_EQ(other.GetTranslations().value(QStringLiteral("No")), QStringLiteral("Nein"));
    EXPECT_FALSE(other.GetTranslations().contains(QStringLiteral("Same")));

    // Failures change nothing: a damaged language file, a missing file, a file of another kind.
    const auto before = other.GetTranslations();
    QByteArray flipped = Version4File();
    flipped[30] = char(flipped[30] ^ 0x01);
    EXPECT_EQ(other.ImportLanguageData(Write(QStringLiteral("bad.lan"), flipped), 0), 0);
    EXPECT_EQ(other.ImportLanguageData(m_dir.filePath(QStringLiteral("none.csv")), 0), 0);
    // The content would do as a table of pairs; the extension alone makes the import refuse it.
    EXPECT_EQ(other.ImportLanguageData(Write(QStringLiteral("notes.txt"), "A,B\r\n"), 0), 0);
    EXPECT_EQ(other.GetTranslations(), before);

    ASSERT_EQ(other.ImportLanguageData(Write(QStringLiteral("user/de.lan"), Version4File()), 0), 1);
    // Replacing leaves the single pair of the language file in place of the four before.
    EXPECT_EQ(other.GetTranslations().size(), 1);
    // An import takes over the pairs but not the missing phrases, so Later does not appear.
    EXPECT_EQ(other.GetMissingPhrases(), QStringList());
}

TEST_F(LanguageFileTest, WildcardSearchesOfPhrasesAndPairs)
{
    QorLanguageSupport table;
    table.OnNewFile(m_dir.filePath(QStringLiteral("user/search.lan")));
    // Lookups fill the missing list in this order, so the phrases get the indexes 0 to 3.
    for (const char* text : { "Open file", "  Save File  ", "Close", "file list" })
        table[QString::fromLatin1(text)];
    // Starts out of range to show that a successful search sets it.
    quint64 index = 99;
    // The pattern may match anywhere in the phrase, whatever the case of its letters.
    EXPECT_TRUE(table.SearchMissing(QStringLiteral("FILE"), index, 0));
    EXPECT_EQ(index, 0u);
    // The phrase at index 1 matches in spite of the blanks around it.
    EXPECT_TRUE(table.SearchMissing(QStringLiteral("s?ve*"), index, 1));
    EXPECT_EQ(index, 1u);
    // The search begins at index 2, passes over Close and stops at file list.
    EXPECT_TRUE(table.SearchMissing(QStringLiteral("file"), index, 2));
    EXPECT_EQ(index, 3u);
    EXPECT_TRUE(table.SearchMissing(QStringLiteral("file"), index, 40)); // past the end: from the start
    EXPECT_EQ(index, 0u);
    EXPECT_FALSE(table.SearchMissing(QStringLiteral("Close"), index, 3)); // no wrap-around

    table.AddMap(QStringLiteral("Apple"), QStringLiteral("Apfel"));
    table.AddMap(QStringLiteral("Pineapple"), QStringLiteral("Ananas"));
    table.AddMap(QStringLiteral("Pear"), QStringLiteral("Birne"));
    QString english, translation;
    // Goes in as the number of the wanted match, counted from 0 among the matches only, and comes
    // back as the number of the match found. For apple these are Apple with 0 and Pineapple with
    // 1; Pear does not count.
    quint64 match = 1;
    EXPECT_TRUE(table.SearchTranslation(QStringLiteral("apple"), true, english, translation, &match));
    EXPECT_EQ(english, QStringLiteral("Pineapple"));
    EXPECT_EQ(match, 1u);
    match = 7; // not below the count: from the first match
    EXPECT_TRUE(table.SearchTranslation(QStringLiteral("apple"), true, english, translation, &match));
    EXPECT_EQ(english, QStringLiteral("Apple"));
    EXPECT_EQ(match, 0u);
    // With false the pattern is compared with the translations, and a null pointer is accepted
    // when the match number is of no interest.
    EXPECT_TRUE(table.SearchTranslation(QStringLiteral("birne"), false, english, translation, nullptr));
    EXPECT_EQ(english, QStringLiteral("Pear"));
    EXPECT_FALSE(table.SearchTranslation(QStringLiteral("kiwi"), false, english, translation, nullptr));
    EXPECT_TRUE(table.GetEnglishFromTranslation(QStringLiteral("Ananas"), english));
    EXPECT_EQ(english, QStringLiteral("Pineapple"));
}

// The toolkit's dialogs as the table reaches them.
class FakeDialogs : public QorLanguageDialogs
{
public:
    // Each method notes its call in one shared list, so a test can check both which dialogs were
    // reached and in what order.
    void ShowEditor(QorLanguageSupport&) override { calls << QStringLiteral("editor"); }
    void ShowPicker(QorLanguageSupport&) override { calls << QStringLiteral("picker"); }
    bool RunSettings(QorLanguageSupport&) override
    {
        calls << QStringLiteral("settings");
        // The table hands this result on as the result of ChangeLanguage.
        return true;
    }
    void OnMissingPhraseAdded(const QString& english, qsizetype index) override
    {
        calls << QStringLiteral("missing %1 %2").arg(english).arg(index);
    }
    QStringList calls;
};

TEST_F(LanguageFileTest, DialogsAreReachedThroughTheInstalledInterface)
{
    QorLanguageSupport table;
    // Without a language file the editor is refused with a prompt, before any dialog is involved.
    EXPECT_FALSE(table.PopEditor());
    ASSERT_EQ(m_prompts->shown().size(), 1u);
    EXPECT_EQ(m_prompts->shown()[0].text,
              QStringLiteral("You must first have a language file defined before you can edit it."));
    EXPECT_FALSE(table.ChangeLanguage());

    FakeDialogs dialogs;
    // The table gets only a pointer; the object stays with the test.
    table.SetDialogs(&dialogs);
    ASSERT_EQ(table.LoadLanguage(Write(QStringLiteral("user/de.lan"), Version4File()), 0), 1);
    EXPECT_TRUE(table.PopEditor());
    EXPECT_TRUE(table.ShowLanguagePickerDialog());
    EXPECT_TRUE(table.ChangeLanguage());
    table[QStringLiteral("Print")];
    // Print is reported with index 1, because Later from the file already holds index 0.
    EXPECT_EQ(dialogs.calls, (QStringList{ QStringLiteral("editor"), QStringLiteral("picker"),
                                           QStringLiteral("settings"), QStringLiteral("missing Print 1") }));
    // dialogs is destroyed before table, as it was declared later, so the pointer is taken back
    // while it is still valid.
    table.SetDialogs(nullptr);
}

// Feeds 1500 damaged files to one table and checks that no load shows a prompt and that a failed
// one leaves a language active. Some damaged files still load, so the test asks nothing about the
// content.
TEST_F(LanguageFileTest, MutatedAndCutFilesNeverBreakTheReader)
{
    const QByteArray clear = QByteArray(1, '\3') + S("Deutsch") + kInt7 + QByteArray::fromHex("0200") + S("Yes")
                             + S("Ja") + S("No") + S("Nein") + kCount1 + S("Later");
    const QByteArray samples[] = { clear, Version4File() };
    // The fixed seed gives the same files in every run, so a failure can be repeated.
    std::mt19937 rng(20261216);
    QorLanguageSupport table;
    ASSERT_EQ(table.LoadLanguage(Write(QStringLiteral("good.lan"), clear), 1), 1);
    const QString path = m_dir.filePath(QStringLiteral("mutated.lan"));
    int loaded = 0;
    for (int round = 0; round < 1500; ++round) {
        // Even rounds take the clear sample and odd rounds the enciphered one.
        QByteArray bytes = samples[round % 2];
        if (round % 5 == 0) {
            // The remainder is below the size, so every fifth file loses at least one byte and may
            // end up empty.
            bytes.truncate(qsizetype(rng() % bytes.size()));
        } else {
            // One to three bytes are overwritten; a byte may by chance get its old value, and then
            // the file can still be valid.
            const int flips = 1 + int(rng() % 3);
            for (int f = 0; f < flips; ++f)
                bytes[qsizetype(rng() % bytes.size())] = char(rng() & 0xFF);
        }
        Write(QStringLiteral("mutated.lan"), bytes);
        const int result = table.LoadLanguage(path, 1);
        // The result is 1 or 0, so the sum is the number of files that loaded.
        loaded += result;
        if (!result) {
            // A file that could not be read leaves the last good language in use.
            EXPECT_TRUE(table.IsActive());
        }
    }
    // At least one file has to be refused, or the loop would not have tried the failure path at
    // all.
    EXPECT_LT(loaded, 1500);
    EXPECT_TRUE(m_prompts->shown().empty()); // silent loads
}

} // namespace
