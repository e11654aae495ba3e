// Generated langpacks, a few thousand from fixed seeds, each read by both readers: the view
// the game gets from the file (the module's scan and load) must equal the view it gets from
// the file the editor saves after opening it, or the editor's warning at the open names the
// cause. Each file is sound but for at most one class of fault, which the warning must name
// whatever the views: the test knows which class it made. Where both readers read a class
// alike, the views must be equal.
//
// Sound files are more than the editor itself writes: records in any order, singles at list
// slots and groups at single slots, empty groups, slots the game reads over, ids of other
// types, sub-indexes on ids that nothing else fills, values that share one string.
#include "SaveLoadFixture.h"

#include "GameView.h"

#include <algorithm>
#include <iomanip>
#include <iostream>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace gameview;

namespace {

constexpr int kFilesPerSeed = 800;

// The classes of fault, the part of the warning line that names each ("" for none), and
// whether both readers read it alike (then the views must be equal, named or not).
struct FaultClass {
    const char *name;
    const char *named;
    bool alike;
};
const FaultClass kClasses[] = {
    {"sound", "", true},
    {"a name with line breaks at its end", "", true},
    {"a kind other than 0 or 1, with values", "a kind other than 0 or 1", true},
    {"one id twice", "the id of an earlier one", true},
    {"several ids that the game files as one", "the same string or list in the game as a record of another id",
     false},
    {"a base language outside 0 to 8", "The base language ", false},
    {"a language id outside 0 to 254", "The language id ", false},
    {"a list of more than 255 lines", "more than 255 lines", false},
    {"a slot-14 sub-index above 14", "sub-list index above 14", false},
    {"a single whose value is the end marker", "the end marker as", true},
    {"a value outside the strings", "outside the strings", true},
};
constexpr int kClassCount = int(std::size(kClasses));
enum Class { Sound, NameBreaks, Kind, Repeated, Shared, Base, LanguageId, Overfull, SubList, EndSingle, Outside };

struct Record {
    uint32_t id = 0;
    uint32_t kind = 0;
    std::vector<uint32_t> values;  // pool offsets (a single: one; a group: ended by E when written)
};

// The string or list of the game that an id fills; ids of the same key fill one. A model of
// its own: the resource or slot number, the sub-index only in slot 14.
uint32_t EntryKey(uint32_t id)
{
    const bool slot14 = id >> 24 == 2 && (id >> 8 & 0xFFFF) == 14;
    return slot14 ? id : id & ~0xFFu;
}

class Generator {
public:
    explicit Generator(uint32_t seed) : rng_(seed) {}

    struct File {
        QByteArray bytes;
        Class fault;
    };

    File Next()
    {
        records_.clear();
        strings_.clear();
        pool_.clear();
        usedKeys_.clear();
        const Class fault = Class(Pick(kClassCount));
        uint32_t languageId = Chance(4) ? Pick(9) : 9 + Pick(246);
        uint32_t base = Pick(9);
        QByteArray name = RandomText(Pick(32));
        const int count = 1 + Pick(12);
        for (int i = 0; i < count; ++i)
            records_.push_back(SoundRecord());
        switch (fault) {
        case Sound:
            break;
        case NameBreaks:
            name = RandomText(26 + Pick(5)) + QByteArray(1 + Pick(2), '\n');
            name = name.right(31);
            break;
        case Kind: {
            Record &r = records_[Pick(uint32_t(records_.size()))];
            if (r.values.empty())
                r.values.push_back(String());
            r.kind = 2 + Pick(0xFFFFFFF0);
            break;
        }
        case Repeated: {
            Record again = RecordFor(records_[Pick(uint32_t(records_.size()))].id);
            Insert(again, Pick(2) ? records_.size() : Pick(uint32_t(records_.size())));
            break;
        }
        case Shared: {
            const Record &of = records_[Pick(uint32_t(records_.size()))];
            uint32_t id = of.id;
            const bool fillsOne = id >> 24 == 1 || (id >> 24 == 2 && (id >> 8 & 0xFFFF) < 193 &&
                                                    (id >> 8 & 0xFFFF) != 14);
            if (!fillsOne)
                id = 0x02000500;  // a list the game fills, and a record of its own there
            if (id != of.id && usedKeys_.insert(EntryKey(id)).second)
                Insert(RecordFor(id), 0);
            // Another sub-index: the same string or list in the game.
            Insert(RecordFor((id & ~0xFFu) | ((1 + Pick(255)) ^ (id & 0xFF))), Pick(uint32_t(records_.size()) + 1));
            break;
        }
        case Base:
            base = Chance(2) ? 9 + Pick(100) : 0x10000 + Pick(9);
            break;
        case LanguageId:
            languageId = 255 + Pick(Chance(2) ? 2 : 1000);
            break;
        case Overfull: {
            Record list{0, 1, {}};
            do
                list.id = 0x02000000 | (Chance(2) ? 5 + Pick(9) : 184 + Pick(9)) << 8;
            while (!usedKeys_.insert(EntryKey(list.id)).second);
            for (uint32_t n = 256 + Pick(50); n > 0; --n)
                list.values.push_back(String());
            Insert(list, Pick(uint32_t(records_.size()) + 1));
            break;
        }
        case SubList: {
            Record r = RecordFor(0x02000E00 | (15 + Pick(241)));
            Insert(r, Pick(uint32_t(records_.size()) + 1));
            break;
        }
        case EndSingle:
            Insert(Record{SingleId(), 0, {0xFFFFFFFF}}, Pick(uint32_t(records_.size()) + 1));
            break;
        case Outside: {
            Record &r = records_[Pick(uint32_t(records_.size()))];
            r.values.insert(r.values.begin() + Pick(uint32_t(r.values.size()) + 1), 0x10000 + Pick(1000));
            if (r.kind == 0)
                r.kind = 1;  // a group keeps its values in their places
            break;
        }
        }
        return {Bytes(languageId, base, name), fault};
    }

private:
    uint32_t Pick(uint32_t n) { return std::uniform_int_distribution<uint32_t>(0, n - 1)(rng_); }
    bool Chance(uint32_t oneIn) { return Pick(oneIn) == 0; }

    // Game bytes without a 0, now and then a line break or a byte above 127. Not the three
    // bytes that the game's set leaves unused: the editor shows them as U+FFFD, which a save
    // writes as 0x7F, and names after the save.
    QByteArray RandomText(uint32_t length)
    {
        QByteArray text;
        while (text.size() < qsizetype(length)) {
            const uint32_t k = Pick(20);
            const char c = char(k == 0 ? '\n' : k == 1 ? 0x80 + Pick(128) : 0x20 + Pick(95));
            if (c != '\x9F' && c != '\xA2' && c != '\xBE')
                text += c;
        }
        return text;
    }

    // A new string of the pool, or now and then one that a value names already.
    uint32_t String()
    {
        if (!strings_.empty() && Chance(10))
            return strings_[Pick(uint32_t(strings_.size()))];
        strings_.push_back(uint32_t(pool_.size()));
        pool_ += RandomText(Pick(10)) + '\0';
        return strings_.back();
    }

    uint32_t SingleId()
    {
        switch (Pick(4)) {
        case 0:
            return 0x01000000 | Pick(60001) << 8;
        case 1:
            return 0x02000000 | (Pick(2) ? Pick(5) : 16 + Pick(168)) << 8;
        case 2:
            return 0x02000000 | (193 + Pick(7)) << 8;
        default:
            return (3 + Pick(5)) << 24 | Pick(0x10000) << 8;
        }
    }

    uint32_t ListId()
    {
        switch (Pick(3)) {
        case 0:
            return 0x02000E00 | Pick(15);
        case 1:
            return 0x02000000 | (5 + Pick(11)) << 8;
        default:
            return 0x02000000 | (184 + Pick(9)) << 8;
        }
    }

    // A record of the id, of the kind the stock table has there or now and then the other,
    // with 0 to 5 values (a single: one).
    Record RecordFor(uint32_t id)
    {
        const bool listId = id >> 24 == 2 && (((id >> 8 & 0xFFFF) >= 5 && (id >> 8 & 0xFFFF) <= 15) ||
                                              ((id >> 8 & 0xFFFF) >= 184 && (id >> 8 & 0xFFFF) <= 192));
        Record r{id, uint32_t(listId != Chance(5)), {}};
        const uint32_t n = r.kind ? Pick(6) : 1;
        for (uint32_t i = 0; i < n; ++i)
            r.values.push_back(String());
        return r;
    }

    // A record whose string or list no other record fills, now and then with a sub-index.
    Record SoundRecord()
    {
        for (;;) {
            uint32_t id = Chance(2) ? ListId() : SingleId();
            if ((id >> 8 & 0xFFFF) != 14 && Chance(10))
                id |= 1 + Pick(255);
            if (usedKeys_.insert(EntryKey(id)).second)
                return RecordFor(id);
        }
    }

    void Insert(const Record &r, std::size_t at)
    {
        records_.insert(records_.begin() + std::ptrdiff_t(std::min(at, records_.size())), r);
    }

    QByteArray Bytes(uint32_t languageId, uint32_t base, const QByteArray &name) const
    {
        QByteArray index;
        for (const Record &r : records_) {
            index += Words({r.id, r.kind});
            for (const uint32_t v : r.values)
                index += Words({v});
            if (r.kind != 0)
                index += Words({E});
        }
        index += Words({E});
        return Header(languageId, base, name, uint32_t(kLangpackHeaderSize + index.size())) + index + pool_;
    }

    std::mt19937 rng_;
    std::vector<Record> records_;
    std::vector<uint32_t> strings_;
    std::set<uint32_t> usedKeys_;
    QByteArray pool_;
};

struct Tally {
    int files = 0;
    int sameView = 0;
    int differNamed = 0;    // the view differs or the save is refused, and the warning names why
    int differSilent = 0;   // the view differs or the save is refused, and the warning does not
                            // name why (or the class is one that both read alike)
    int classUnnamed = 0;   // the warning lacks the line of the file's class (any view)
    int unexpectedBox = 0;  // a sound file warned about, or a box other than the warning
};

class GeneratedLangpackTest : public SaveLoadTest, public ::testing::WithParamInterface<uint32_t> {
protected:
    void TearDown() override
    {
        FreeLoadedStrings();
        SaveLoadTest::TearDown();
    }
};

} // namespace

TEST_P(GeneratedLangpackTest, TheGameGetsFromTheEditorsSaveWhatItGetsFromTheFileOrTheWarningSaysWhy)
{
    const uint32_t seed = GetParam();
    Open();
    const QString game = Path(QStringLiteral("game"));
    const QString file = Path(QStringLiteral("generated.ZVlang"));
    const QString saved = Path(QStringLiteral("saved.ZVlang"));
    Generator generator(seed);
    Tally tally[kClassCount];
    std::vector<std::string> examples;
    auto example = [&](int i, Class fault, const std::string &what) {
        if (examples.size() < 10)
            examples.push_back("file " + std::to_string(i) + " (" + kClasses[fault].name + "): " + what);
    };
    for (int i = 0; i < kFilesPerSeed; ++i) {
        const Generator::File f = generator.Next();
        Tally &t = tally[f.fault];
        ++t.files;
        WriteBytes(file, f.bytes);
        const std::string fromFile = View(file, game);

        boxes.calls.clear();
        frm->LoadLangpack(file);
        const QString warning = boxes.calls.empty() ? QString() : boxes.calls[0].text;
        if (boxes.calls.size() > 1 || (!warning.isEmpty() && !warning.startsWith(QStringLiteral("The langpack file is damaged:"))))
            ++t.unexpectedBox, example(i, f.fault, "a box at the open: " + warning.toStdString());
        const char *named = kClasses[f.fault].named;
        const bool classNamed = *named ? warning.contains(QLatin1String(named)) : warning.isEmpty();
        if (!classNamed) {
            ++(*named ? t.classUnnamed : t.unexpectedBox);
            example(i, f.fault, "warning: " + warning.toStdString());
        }

        boxes.calls.clear();
        QFile::remove(saved);
        frm->SaveLangpack(saved);
        const bool written = QFile::exists(saved);
        if (!boxes.calls.empty() && written)
            ++t.unexpectedBox, example(i, f.fault, "a box at the save: " + boxes.calls[0].text.toStdString());
        if (written && View(saved, game) == fromFile) {
            ++t.sameView;
        } else if (*named && classNamed && !kClasses[f.fault].alike) {
            ++t.differNamed;
        } else {
            ++t.differSilent;
            example(i, f.fault,
                    written ? "the game gets\n  " + fromFile + "\nfrom the file and\n  " + View(saved, game) +
                                  "\nfrom the save"
                            : "the save refused: " + (boxes.calls.empty() ? std::string()
                                                                          : boxes.calls[0].text.toStdString()));
        }
    }

    std::ostringstream report;
    report << "seed " << seed << ", " << kFilesPerSeed << " files\n"
           << std::setw(44) << std::left << "class" << " files same  named silent unnamed boxes\n";
    int faults = 0;
    for (int c = 0; c < kClassCount; ++c) {
        const Tally &t = tally[c];
        report << std::setw(44) << std::left << kClasses[c].name << std::right << std::setw(6) << t.files
               << std::setw(5) << t.sameView << std::setw(7) << t.differNamed << std::setw(7) << t.differSilent
               << std::setw(8) << t.classUnnamed << std::setw(6) << t.unexpectedBox << "\n";
        faults += t.differSilent + t.classUnnamed + t.unexpectedBox;
    }
    std::cout << report.str();
    for (const std::string &e : examples)
        std::cout << e << "\n";
    EXPECT_EQ(faults, 0) << report.str();
    // Every class is made often enough to count.
    for (int c = 0; c < kClassCount; ++c)
        EXPECT_GE(tally[c].files, kFilesPerSeed / kClassCount / 2) << kClasses[c].name;
}

INSTANTIATE_TEST_SUITE_P(FixedSeeds, GeneratedLangpackTest, ::testing::Values(1u, 2u, 3u, 4u));
