// One table of damaged langpacks, and of langpacks that break the format's rules, read by both
// readers: the module, which scans the file and loads it, and the editor, which opens the
// file and saves it again. What the player gets has to be the same either way (the editor
// writes exactly what it shows checked), or the editor names the difference when it opens
// the file, and refuses to save what the game would read otherwise than it is shown.
#include "SaveLoadFixture.h"

#include "GameView.h"

#include <string>
#include <utility>
#include <vector>

using namespace gameview;

namespace {

constexpr uint32_t kText = 0x02001000;     // slot 16: a single string
constexpr uint32_t kList = 0x02000500;     // slot 5: a list
constexpr uint32_t kList2 = 0x02000600;    // slot 6: a list
constexpr uint32_t kSubList3 = 0x02000E03; // sub-list 3 of slot 14
constexpr uint32_t kResource = 0x01000200; // resource string 2
constexpr uint32_t kIgnored = 0x03000000;  // an id of a type the game has no strings for

// "abc" and its 0 as one index word: an index can hold the pool of a file that it cuts.
constexpr uint32_t kAbcWord = 0x00636261;

// A langpack whose index is given as a whole.
QByteArray LangpackOf(const std::vector<uint32_t> &index, const QByteArray &pool)
{
    QByteArray words;
    for (uint32_t w : index)
        words += Words({w});
    return Header(100, 7, "Lang1", uint32_t(kLangpackHeaderSize + words.size())) + words + pool;
}

struct Case {
    const char *what;
    QByteArray bytes;
    std::vector<std::pair<uint32_t, const char *>> served;  // what the game gets for each record
    QStringList warning{};        // lines of the warning at the open
    const char *refused = nullptr; // the start of the message that refuses the save
    bool sameView = true;         // false: the save serves otherwise, as the warning says
};

std::vector<Case> Cases()
{
    const QByteArray abc = Pool({"abc"});
    // A file cut inside its index, whose pool starts at the word kAbcWord (the fourth word).
    auto cut = [](std::initializer_list<uint32_t> words) {
        return Header(100, 7, "Lang1", kLangpackHeaderSize + 8) + Words({kIgnored, 0, kAbcWord}) + Words(words);
    };
    return {
        {"a sound file", Langpack({kResource, 0, 0, kText, 0, 4, kList, 1, 8, 10, E, kSubList3, 1, 12, E, E},
                                  Pool({"res", "txt", "a", "b", "s"})),
         {{kResource, "\"res\""}, {kText, "\"txt\""}, {kList, "[a|b]"}, {kSubList3, "[s]"}}},
        {"a list record none of whose values names a string", Langpack({kList, 1, 0, E, E}, ""),
         {{kList, "base"}}},
        {"a single whose value is the end marker, at a list slot", Langpack({kList2, 0, E, E}, ""),
         {{kList2, "base"}}},
        {"a slot-14 single whose value lies outside the pool", Langpack({kSubList3, 0, 50, E}, abc),
         {{kSubList3, "base"}}},
        {"groups without values are empty lists, of any kind but 0",
         Langpack({kList, 1, E, kList2, 2, E, kSubList3, 1, E, E}, ""),
         {{kList, "[]"}, {kList2, "[]"}, {kSubList3, "[]"}}},
        {"a single naming a string at a list slot is a list of one", Langpack({kList2, 0, 0, E}, abc),
         {{kList2, "[abc]"}}},
        {"lines whose values name no string are dropped, the later lines move up",
         Langpack({kList, 1, 0, 50, 4, E, kSubList3, 1, 60, 4, E, E}, Pool({"one", "two"})),
         {{kList, "[one|two]"}, {kSubList3, "[two]"}}},
        {"a group where one string is wanted serves its first value that names one",
         Langpack({kText, 1, 50, 4, 0, E, kResource, 1, E - 1, 0, E, E}, Pool({"one", "two"})),
         {{kText, "\"two\""}, {kResource, "\"one\""}}},
        {"the pool offset inside the header", Langpack({0x01000000, 0, 0, kList, 1, E, E}, "", 100, 7, "Lang1", 0),
         {{0x01000000, "base"}, {kList, "base"}}},
        {"the pool offset 59", Langpack({kText, 0, 0, E}, "", 100, 7, "Lang1", 59), {{kText, "base"}}},
        {"the pool offset past the end of the file, with a complete empty group",
         Langpack({kList, 1, E, E}, "", 100, 7, "Lang1", 200), {{kList, "base"}}},
        {"the pool offset at the end of the file: an empty pool", Langpack({kList, 1, E, kText, 0, 0, E}, ""),
         {{kList, "[]"}, {kText, "base"}}},
        {"a group cut off by the end of the file", cut({kText, 0, 0, kList, 1, 0}),
         {{kText, "\"abc\""}, {kList, "base"}}},
        {"a group cut off while it adds to a list made before", cut({kList, 1, 0, E, kList, 1, 0, 0}),
         {{kList, "[abc]"}}},
        {"a group cut off at a resource id", cut({kResource, 1, 0}), {{kResource, "base"}}},
        {"a group cut off at a single slot", cut({kText, 1, 0, 0}), {{kText, "base"}}},
        {"a single cut off before its value", cut({kText, 0}), {{kText, "base"}}},
        {"an index without its end marker runs into the pool it names",
         Langpack({kText, 0, 0, kText + 0x100, 0, 0, kResource}, "", 100, 7, "Lang1", 60),
         {{kText, "\"\""}, {kText + 0x100, "\"\""}, {kResource, "base"}}},
        {"a string without its 0 runs to the end of the file", Langpack({kText, 0, 0, kList, 1, 2, E, E}, "open"),
         {{kText, "\"open\""}, {kList, "[en]"}}},

        // -- the format's rules broken --
        {"kinds other than 0 or 1 with values: groups, and the records behind them read alike",
         Langpack({kList, 2, 0, 4, E, kText, 7, 8, E, kResource, 0, 12, E}, Pool({"one", "two", "txt", "r"})),
         {{kList, "[one|two]"}, {kText, "\"txt\""}, {kResource, "\"r\""}},
         {"2 records have a kind other than 0 or 1; they are read as groups, in the game too."}},
        {"one id twice: a list gets the lines of both, a string the later one",
         Langpack({kList, 1, 0, E, kText, 0, 2, kList, 0, 4, kText, 0, 6, kResource, 1, 8, E, kResource, 1, 10, E,
                   kList2, 0, 0, kList2, 1, 2, 4, E, E},
                  Pool({"a", "b", "c", "d", "e", "f"})),
         {{kList, "[a|c]"}, {kText, "\"d\""}, {kResource, "\"f\""}, {kList2, "[a|b|c]"}},
         {"4 records repeat the id of an earlier one; as in the game, a list gets the lines of each, and a string "
          "the last one."}},
        {"ids that the game files as one string or list: taken in file order, the save refused",
         Langpack({0x02001401, 0, 0, 0x02001400, 0, 2, kList + 1, 1, 4, E, kList, 1, 6, E, kResource + 0x7F, 0, 8,
                   kResource, 0, 10, E},
                  Pool({"a", "b", "c", "d", "e", "f"})),
         {{0x02001400, "\"b\""}, {kList, "[c|d]"}, {kResource, "\"f\""}},
         {"3 records fill the same string or list in the game as a record of another id (the game reads no "
          "sub-index outside slot 14): the game joins such lists and takes the last such string in the file, and a "
          "save refuses them while more than one is checked."},
         "String 01000200 and String 0100027F fill one string in the game, resource string 2"},
        {"a base language outside 0 to 8: the game refuses the file, the save takes the default",
         Langpack({kText, 0, 0, E}, Pool({"t"}), 100, 9), {{kText, "\"t\""}},
         {"The base language 9 lies outside 0 to 8, so the game refuses the langpack with a message; the base "
          "language field holds English (7)."},
         nullptr, false},
        {"a language id above 254: the game refuses the file, the save takes 254",
         Langpack({kText, 0, 0, E}, Pool({"t"}), 255), {{kText, "\"t\""}},
         {"The language id 255 lies outside 0 to 254, so the game refuses the langpack with a "
          "message; the ID field holds 254."},
         nullptr, false},
        {"a list of more than 255 lines: the game takes 255, the save refused",
         [] {
             std::vector<uint32_t> index{kList, 1};
             index.insert(index.end(), 200, 0);
             index.insert(index.end(), {E, kList, 0, 2});
             for (int i = 0; i < 55; ++i)
                 index.insert(index.end(), {kList, 1, 0, E});
             index.push_back(E);
             return LangpackOf(index, Pool({"a", "b"}));
         }(),
         {},
         {"1 list gets more than 255 lines; the game shows its first 255, and a save refuses more."},
         "Group 02000500 has 256 checked lines; a group can hold at most 255."},
        {"a slot-14 sub-index above 14: the game reads it over, the save refused",
         Langpack({0x02000E0F, 1, 0, E, kText, 0, 2, E}, Pool({"s", "t"})),
         {{0x02000E0F, "base"}, {kText, "\"t\""}},
         {"1 record of slot 14 has a sub-list index above 14; the game reads it over, and a save refuses it while "
          "it is checked."},
         "Group 02000E0F has sub-index 15; slot 14 holds only the sub-lists 0 to 14."},

        // -- what a save must not write --
        {"strings past the size the game loads: the save refused, before it builds them",
         [] {
             // 4,200 resource strings sharing one string of 64 KB: a file of 115 KB whose
             // strings make 275 MB.
             std::vector<uint32_t> index;
             for (uint32_t r = 0; r < 4200; ++r)
                 index.insert(index.end(), {0x01000000 | r << 8, 0, 0});
             index.push_back(E);
             return LangpackOf(index, QByteArray(65535, 'x') + '\0');
         }(),
         {{0x01000000, "\"<65535 bytes"}},
         {},
         "The checked texts make the langpack larger than 256 MB, the most that the game is sure to load."},
        {"a name whose line break reaches its 30th byte",
         Langpack({E}, "", 100, 7, QByteArray(29, 'n') + "\nx"), {}},
        {"a name whose last byte is a line break", Langpack({E}, "", 100, 7, QByteArray(30, 'n') + "\n"), {}},
    };
}

class ReadersAgreeTest : public SaveLoadTest {
protected:
    void TearDown() override
    {
        FreeLoadedStrings();
        SaveLoadTest::TearDown();
    }
};

} // namespace

TEST_F(ReadersAgreeTest, TheGameGetsFromTheEditorsSaveWhatItGetsFromTheFileOrTheEditorSaysWhy)
{
    Open();
    const QString game = Path(QStringLiteral("game"));
    int n = 0;
    for (const Case &c : Cases()) {
        SCOPED_TRACE(c.what);
        const QString damaged = Path(QStringLiteral("damaged%1.ZVlang").arg(++n));
        const QString saved = Path(QStringLiteral("saved%1.ZVlang").arg(n));
        WriteBytes(damaged, c.bytes);

        ModuleLoad(damaged);
        for (const auto &[id, want] : c.served)
            EXPECT_EQ(Served(id).substr(0, std::string(want).size()), want) << std::hex << id << ": from the file";
        const std::string fromFile = View(damaged, game);

        boxes.calls.clear();
        frm->LoadLangpack(damaged);
        const QStringList warning = boxes.calls.empty() ? QStringList() : boxes.calls[0].text.split(u'\n');
        for (const QString &line : c.warning)
            EXPECT_TRUE(warning.contains(line)) << "the warning lacks: " << line.toStdString();

        boxes.calls.clear();
        frm->SaveLangpack(saved);
        if (c.refused) {
            EXPECT_FALSE(QFile::exists(saved));
            EXPECT_EQ(boxes.calls.size(), 1u);
            if (!boxes.calls.empty())
                EXPECT_TRUE(boxes.calls[0].text.startsWith(QLatin1String(c.refused)))
                    << boxes.calls[0].text.toStdString();
            continue;
        }
        EXPECT_EQ(ReadBytes(saved).left(6), QByteArray("ZVLANG"));
        if (!c.sameView) {
            EXPECT_NE(View(saved, game), fromFile);
            continue;
        }
        ModuleLoad(saved);
        for (const auto &[id, want] : c.served)
            EXPECT_EQ(Served(id), want) << std::hex << id << ": from the editor's save";
        EXPECT_EQ(View(saved, game), fromFile) << "everything the game gets";
        EXPECT_EQ(ReadBytes(saved).mid(24, 32), c.bytes.mid(24, 32).leftJustified(32, '\0', true)) << "the name";
    }
}
