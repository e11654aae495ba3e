// What a save writes, a load brings back: every record of the built-in English table
// translated, saved, opened in a fresh window and saved again; and a translation of
// megabytes, opened, shown and saved again.
#include "SaveLoadFixture.h"

#include "Zvcharset.h"
#include "platform/Memo.h"

#include <QPlainTextEdit>
#include <QTest>

#include <algorithm>

namespace {

// A translation per node that exercises the conversions: line breaks, game characters
// beyond ASCII, empty texts.
QString TextFor(uint32_t id, int line)
{
    switch ((id >> 8 ^ uint32_t(line)) % 4) {
    case 0:
        return QStringLiteral("T%1 %2").arg(id, 0, 16).arg(line);
    case 1:
        return QStringLiteral("two\r\nlines %1").arg(id, 0, 16);
    case 2:
        return QString::fromUtf8("Д\u263A\u263B %1").arg(line);
    default:
        return QString();
    }
}

} // namespace

TEST_F(SaveLoadTest, RoundTripOfEveryEnglishRecord)
{
    Open();
    SetHeaderFields(123, QStringLiteral("Round trip"), kSpanish);
    // Every single and every group checked with all its lines, except one group with no
    // checked line, one unchecked group and one unchecked single.
    int groups = 0;
    uint32_t unchecked = 0;
    for (PVirtualNode n : TopLevel(frm->Tree)) {
        RecData *r = Rec(n);
        if (r->kind == KindSingle) {
            if (!unchecked) {
                unchecked = r->id;
                r->newText = QStringLiteral("not saved");
                continue;
            }
            Translate(n, TextFor(r->id, 0));
            continue;
        }
        ++groups;
        if (groups == 2)
            continue;  // unchecked group
        n->CheckState = csCheckedNormal;
        if (groups == 3)
            continue;  // checked group, no checked line
        int i = 0;
        for (PVirtualNode line : Children(n))
            Translate(line, TextFor(r->id, ++i));
    }
    // A record the stock table lacks, as "+G" makes it, with two lines.
    PVirtualNode extra = Top(0x0200C100, KindGroup);
    extra->CheckState = csCheckedNormal;
    Translate(frm->AddRecordNode(extra, RecData{0x0200C100, KindSingle, {}, {}}), "x1");
    Translate(frm->AddRecordNode(extra, RecData{0x0200C100, KindSingle, {}, {}}), "");

    const QStringList saved = CheckedPart(*frm);
    ASSERT_GT(saved.size(), 1700);
    SaveAs(Path("round.ZVlang"));
    const QByteArray first = ReadBytes(Path("round.ZVlang"));

    frm.reset();
    Open();
    frm->LoadLangpack(Path("round.ZVlang"));
    EXPECT_TRUE(boxes.calls.empty());
    EXPECT_EQ(frm->Nameed->text(), QStringLiteral("Round trip"));
    EXPECT_EQ(frm->IDed->Value(), 123);
    EXPECT_EQ(frm->BaseLangCb->currentIndex(), kSpanish);
    const QStringList loaded = CheckedPart(*frm);
    EXPECT_EQ(loaded.size(), saved.size());
    for (int i = 0; i < std::min(loaded.size(), saved.size()); ++i)
        ASSERT_EQ(loaded[i], saved[i]) << i;
    EXPECT_EQ(Top(unchecked)->CheckState, csUncheckedNormal);
    EXPECT_TRUE(Rec(Top(unchecked))->newText.isEmpty());

    SaveAs(Path("again.ZVlang"));
    EXPECT_EQ(ReadBytes(Path("again.ZVlang")), first) << "saving the opened file writes the same bytes";
}

// A translation of megabytes is shown in part, in its row and in the translation field,
// and kept whole: typing into the field that shows it, an in-place edit left as it was and
// an edit of another row leave it as it was read, and the save writes it byte for byte.
TEST_F(SaveLoadTest, AHugeTranslationIsShownInPartAndSavedWhole)
{
    constexpr uint32_t kFirst = 0x01000000;   // the record the open focuses
    constexpr uint32_t kSecond = 0x01000100;
    // A first line longer than the field shows, then lines with each kind of line break.
    const QByteArray game = UnicodeToGame(QString::fromUtf8("Д\u263A\u263B"), false);
    const QByteArray huge = QByteArray("huge ").repeated(50000) + "\n" +
                            ("a line of the text, in game characters " + game + "\n\r\n\r").repeated(40000);
    const QByteArray pool = huge + '\0';
    WriteBytes(Path("huge.ZVlang"), Langpack({kFirst, 0, 0, E}, pool));

    Open();
    ShowAndActivate();
    frm->LoadLangpack(Path("huge.ZVlang"));
    QApplication::processEvents();
    frm->Tree->ClientWidget()->repaint();
    PVirtualNode first = Top(kFirst);
    const QString text = GameToUnicode(huge, true);
    ASSERT_EQ(frm->Tree->FocusedNode(), first);
    ASSERT_TRUE(Rec(first)->newText == text);
    EXPECT_TRUE(frm->New->isReadOnly());
    EXPECT_TRUE(EditPlainText(frm->New) == text.first(kMemoShownLength)) << "the field shows the start";

    frm->New->setFocus();
    frm->New->moveCursor(QTextCursor::End);
    QTest::keyClicks(frm->New, QStringLiteral("typed"));
    ASSERT_TRUE(frm->Tree->EditNode(first, 2));
    frm->Tree->EndEditNode();
    frm->Tree->SetFocusedNode(Top(kSecond));
    EXPECT_FALSE(frm->New->isReadOnly());
    QTest::keyClicks(frm->New, QStringLiteral("Hola"));
    frm->Tree->SetFocusedNode(first);
    EXPECT_TRUE(Rec(first)->newText == text);
    EXPECT_EQ(Rec(Top(kSecond))->newText, QStringLiteral("Hola"));

    SaveAs(Path("saved.ZVlang"));
    const QByteArray saved = ReadBytes(Path("saved.ZVlang"));
    const QByteArray expected =
        Langpack({kFirst, 0, 0, kSecond, 0, uint32_t(pool.size()), E}, pool + "Hola" + '\0');
    const auto [differs, _] = std::mismatch(saved.begin(), saved.end(), expected.begin(), expected.end());
    EXPECT_TRUE(saved == expected) << "sizes " << saved.size() << " and " << expected.size()
                                   << ", first difference at " << differs - saved.begin();
}

// A line break of the name is one byte of the file and two characters (CR LF) in the name
// field: names of up to 31 bytes come back from an open and a save as they were, wherever
// their line breaks lie.
TEST_F(SaveLoadTest, NameBytesSurviveAnOpenAndASave)
{
    const QByteArray names[] = {
        QByteArray(29, 'n') + "\nx",       // a line break at byte 30, the last character at 31
        QByteArray(30, 'n') + "\n",        // the line break is the 31st byte
        QByteArray(28, 'n') + "\n\n\n",    // three of them at the end
        "\n" + QByteArray(29, 'n') + "\r", // a lone CR stays one
        QByteArray(31, '\n'),
        QByteArray(15, 'n') + "\r\n" + QByteArray(14, 'n'),
    };
    int n = 0;
    for (const QByteArray &name : names) {
        SCOPED_TRACE(Hex(name));
        Open();
        const QString path = Path(QStringLiteral("name%1.ZVlang").arg(++n));
        WriteBytes(path, Langpack({E}, "", 100, 7, name));
        frm->LoadLangpack(path);
        EXPECT_TRUE(boxes.calls.empty());
        frm->SaveLangpack(path);
        QByteArray field = name;
        field.resize(32, '\0');
        EXPECT_EQ(Hex(ReadBytes(path).mid(24, 32)), Hex(field));
        // Typing stays within the 31 bytes: the field is full, and a name typed over it has
        // 31 characters.
        QTest::keyClicks(frm->Nameed, QStringLiteral("z"));
        EXPECT_EQ(frm->Nameed->text(), GameToUnicode(name, true));
        frm->Nameed->selectAll();
        QTest::keyClicks(frm->Nameed, QString(40, u'z'));
        EXPECT_EQ(frm->Nameed->text(), QString(31, u'z'));
    }
}
