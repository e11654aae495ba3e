// The PE image layer on fixture files: mapping, resource lookup, and the refusal of
// every header, section and resource that lies outside the file or the image, of sections
// that overlap, and of a resource directory that is no tree.
#include "FixtureGame.h"

#include "Makedef_3_6_31_0.h"
#include "platform/Exception.h"
#include "platform/PeImage.h"
#include "platform/LittleEndian.h"

#include <gtest/gtest.h>

#include <functional>
#include <tuple>

namespace {

std::optional<PeImage> Map(const QByteArray &file)
{
    return PeImage::FromFileBytes(std::span(reinterpret_cast<const std::uint8_t *>(file.constData()),
                                            static_cast<std::size_t>(file.size())));
}

std::uint32_t Get32(const QByteArray &bytes, qsizetype at)
{
    std::uint32_t value = 0;
    for (int i = 0; i < 4; ++i)
        value |= std::uint32_t(std::uint8_t(bytes[at + i])) << (8 * i);
    return value;
}

constexpr qsizetype Opt = FixtureGame::OptionalHeaderOffset;
constexpr qsizetype Sections = FixtureGame::SectionTableOffset;

} // namespace

TEST(PeImage, MapsSectionsAtTheirRelativeAddresses)
{
    FixtureGame game;
    const std::uint32_t text = game.AddString("mapped");
    const std::optional<PeImage> image = Map(game.Build());
    ASSERT_TRUE(image);
    EXPECT_EQ(image->Bytes()[0], 'M');
    EXPECT_EQ(image->ReadCString(text - GameImageBase), "mapped");
    const std::uint32_t table = MakeDefsLanguages[1].methodTable;
    EXPECT_EQ(image->ReadU32(table + 4 * 3 - GameImageBase), game.Entry(1, 3));
}

TEST(PeImage, ReadersStopAtTheEndOfTheImage)
{
    FixtureGame game;
    const std::optional<PeImage> image = Map(game.Build());
    ASSERT_TRUE(image);
    const std::uint32_t size = image->Size();
    EXPECT_TRUE(image->ReadU32(size - 4));
    EXPECT_FALSE(image->ReadU32(size - 3));
    EXPECT_FALSE(image->ReadU32(0xFFFFFFFFull + 8));
    EXPECT_FALSE(image->ReadCString(size));
}

TEST(PeImage, StringWithoutNulBeforeTheImageEndIsRefused)
{
    FixtureGame game;
    for (int row = 0; row < MakeDefsLanguageCount; ++row)
        game.RemoveStringBlocks(MakeDefsLanguages[row].languageCode); // image ends with the data
    game.PutU32(FixtureGame::DataEnd - 4, 0x41414141);
    const std::optional<PeImage> image = Map(game.Build());
    ASSERT_TRUE(image);
    ASSERT_EQ(image->Size(), FixtureGame::DataEnd - GameImageBase);
    EXPECT_FALSE(image->ReadCString(image->Size() - 4));
}

std::vector<std::tuple<std::uint16_t, std::uint16_t, char>> NamesLanguagesAndFirstLetters(const PeImage &image,
                                                                                          std::uint16_t type)
{
    std::vector<std::tuple<std::uint16_t, std::uint16_t, char>> found;
    for (const PeResource &r : image.Resources(type))
        found.emplace_back(r.name, r.language, r.bytes.size() > 2 ? char(r.bytes[2]) : '\0');
    return found;
}

TEST(PeImage, ListsResourcesByNameAndLanguage)
{
    FixtureGame game;
    for (int row = 0; row < MakeDefsLanguageCount; ++row)
        game.RemoveStringBlocks(MakeDefsLanguages[row].languageCode);
    game.SetStringBlock(0x0409, 7, {u"a"});
    game.SetStringBlock(0x0809, 3, {u"b"});
    game.SetStringBlock(0x0409, 3, {u"c"});
    const std::optional<PeImage> image = Map(game.Build());
    ASSERT_TRUE(image);

    EXPECT_EQ(NamesLanguagesAndFirstLetters(*image, PeResourceTypeString),
              (std::vector<std::tuple<std::uint16_t, std::uint16_t, char>>{{3, 0x0409, 'c'}, {3, 0x0809, 'b'},
                                                                           {7, 0x0409, 'a'}}));
    EXPECT_EQ(image->Resources(PeResourceTypeString)[1].bytes.size(), 2u + 2u + 15u * 2u);
    EXPECT_TRUE(image->Resources(16).empty());
}

// The layout of the fixture's resource section with one block in one language: the root
// (16 + 8), the type table (16 + 8), the name table (16 + 8), then the data entry.
struct OneBlockResources
{
    OneBlockResources()
    {
        FixtureGame game;
        for (int row = 0; row < MakeDefsLanguageCount; ++row)
            game.RemoveStringBlocks(MakeDefsLanguages[row].languageCode);
        game.SetStringBlock(0x0409, 1, {u"x"});
        file = game.Build();
        raw = Get32(file, Sections + 40 + 20);
        rva = Get32(file, Sections + 40 + 12);
    }

    QByteArray file;
    qsizetype raw = 0;     // file offset of the resource section
    std::uint32_t rva = 0; // its address in the image
    static constexpr qsizetype Root = 0, TypeTable = 24, NameTable = 48, DataEntry = 72;
};

TEST(PeImage, DamagedResourceDirectoryIsNamed)
{
    const OneBlockResources r;
    ASSERT_EQ(NamesLanguagesAndFirstLetters(*Map(r.file), PeResourceTypeString),
              (std::vector<std::tuple<std::uint16_t, std::uint16_t, char>>{{1, 0x0409, 'x'}}));
    const QString typeTable = PeHex(r.rva + r.TypeTable, 8);
    const QString nameTable = PeHex(r.rva + r.NameTable, 8);
    const QString block = QStringLiteral("name 1, language 0x0409 of type 6");
    const struct
    {
        const char *what;
        std::function<void(QByteArray &)> damage;
        QString message;
    } cases[] = {
        {"root outside the image", [&](QByteArray &f) { PutU32(f, Opt + 96 + 16, 0x7FFFFFF0); },
         QStringLiteral("its table at 0x7FFFFFF0 lies outside the image")},
        {"type table runs past the image",
         [&](QByteArray &f) {
             PutU16(f, r.raw + r.TypeTable + 12, 0xFFFF);
             PutU16(f, r.raw + r.TypeTable + 14, 0xFFFF);
         },
         QStringLiteral("its table at %1 runs past the end of the image").arg(typeTable)},
        {"type leads to data", [&](QByteArray &f) { PutU32(f, r.raw + r.Root + 20, r.TypeTable); },
         QStringLiteral("type 6 leads to data instead of its table of names")},
        {"name leads to data", [&](QByteArray &f) { PutU32(f, r.raw + r.TypeTable + 20, r.DataEntry); },
         QStringLiteral("name 1 of type 6 leads to data instead of its table of languages")},
        {"language leads to a table",
         [&](QByteArray &f) { PutU32(f, r.raw + r.NameTable + 20, 0x80000000u | r.NameTable); },
         block + QStringLiteral(" leads to a table instead of its data")},
        {"name table is the type table",
         [&](QByteArray &f) { PutU32(f, r.raw + r.TypeTable + 20, 0x80000000u | r.TypeTable); },
         QStringLiteral("its table at %1 overlaps another of its tables").arg(typeTable)},
        {"name table inside the type table",
         [&](QByteArray &f) { PutU32(f, r.raw + r.TypeTable + 20, 0x80000000u | (r.TypeTable + 16)); },
         QStringLiteral("its table at %1 overlaps another of its tables").arg(PeHex(r.rva + r.TypeTable + 16, 8))},
        {"name table is the root", [&](QByteArray &f) { PutU32(f, r.raw + r.TypeTable + 20, 0x80000000u); },
         QStringLiteral("its table at %1 overlaps another of its tables").arg(PeHex(r.rva, 8))},
        {"data entry outside the image", [&](QByteArray &f) { PutU32(f, r.raw + r.NameTable + 20, 0x7FFFFFF0); },
         QStringLiteral("the data entry of %1 at %2 lies outside the image").arg(block, PeHex(r.rva + 0x7FFFFFF0ull, 8))},
        {"data far outside", [&](QByteArray &f) { PutU32(f, r.raw + r.DataEntry, 0x7FFFFFF0); },
         QStringLiteral("the data of %1 (34 bytes at 0x7FFFFFF0) lies outside the image").arg(block)},
        {"data runs past the image", [&](QByteArray &f) { PutU32(f, r.raw + r.DataEntry + 4, 0x10000000); },
         QStringLiteral("the data of %1 (268435456 bytes at %2) lies outside the image")
             .arg(block, PeHex(Get32(r.file, r.raw + r.DataEntry), 8))},
    };
    for (const auto &c : cases) {
        QByteArray file = r.file;
        c.damage(file);
        const std::optional<PeImage> image = Map(file);
        ASSERT_TRUE(image) << c.what;
        try {
            image->Resources(PeResourceTypeString);
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const Exception &e) {
            EXPECT_EQ(e.message().toStdString(),
                      QStringLiteral("The resource directory is damaged: %1.").arg(c.message).toStdString())
                << c.what;
        }
    }
}

// What is no damage: names and languages given twice (the first entry counts), string
// names, and damage in the tables of other types, which are not read.
TEST(PeImage, ResourceEntriesThatCountAndThoseLeftOut)
{
    const OneBlockResources r;
    // Block 1 in two languages, the second then marked as the first language again, with
    // its data outside the image: only the first entry of a language counts.
    FixtureGame game;
    for (int row = 0; row < MakeDefsLanguageCount; ++row)
        game.RemoveStringBlocks(MakeDefsLanguages[row].languageCode);
    game.SetStringBlock(0x0409, 1, {u"x"});
    game.SetStringBlock(0x0809, 1, {u"y"});
    QByteArray twice = game.Build();
    const qsizetype raw = Get32(twice, Sections + 40 + 20);
    PutU32(twice, raw + 48 + 16 + 8, 0x0409);   // the name table's second entry
    PutU32(twice, raw + 96, 0x7FFFFFF0);         // its data entry
    QByteArray named = r.file;
    PutU32(named, r.raw + r.TypeTable + 16, 0x80000010u);  // a string name
    QByteArray otherType = r.file;
    PutU32(otherType, r.raw + r.Root + 16, 16);            // the table is of type 16 now
    for (const QByteArray *file : {&twice, &named, &otherType}) {
        const std::optional<PeImage> image = Map(*file);
        ASSERT_TRUE(image);
        EXPECT_NO_THROW(image->Resources(PeResourceTypeString));
    }
    EXPECT_EQ(Map(twice)->Resources(PeResourceTypeString).size(), 1u);
    EXPECT_TRUE(Map(named)->Resources(PeResourceTypeString).empty());
    EXPECT_TRUE(Map(otherType)->Resources(PeResourceTypeString).empty());
    EXPECT_EQ(Map(otherType)->Resources(16).size(), 1u);
}

TEST(PeImage, RefusesFilesThatAreNoWellFormedPe32)
{
    const QByteArray good = FixtureGame().Build();
    ASSERT_TRUE(Map(good));
    const std::uint32_t dataRaw = Get32(good, Sections + 20);

    const struct
    {
        const char *what;
        std::function<void(QByteArray &)> damage;
    } cases[] = {
        {"empty", [](QByteArray &f) { f.clear(); }},
        {"shorter than the DOS header", [](QByteArray &f) { f.truncate(0x30); }},
        {"no MZ", [](QByteArray &f) { f[0] = 'X'; }},
        {"PE header beyond the file", [](QByteArray &f) { PutU32(f, 0x3C, 0xFFFFFFF0); }},
        {"PE header at the file's end", [](QByteArray &f) { PutU32(f, 0x3C, std::uint32_t(f.size() - 8)); }},
        {"no PE signature", [](QByteArray &f) { f[FixtureGame::PeHeaderOffset + 2] = 'X'; }},
        {"PE32+ magic", [](QByteArray &f) { f[Opt + 1] = 0x02; }},
        {"optional header too short", [](QByteArray &f) { f[FixtureGame::PeHeaderOffset + 20] = 64; }},
        {"no image size", [](QByteArray &f) { PutU32(f, Opt + 56, 0); }},
        {"image size beyond the limit", [](QByteArray &f) { PutU32(f, Opt + 56, PeImage::MaxImageSize + 0x1000); }},
        {"section table beyond the file", [](QByteArray &f) {
             f[FixtureGame::PeHeaderOffset + 6] = char(0xFF);
             f[FixtureGame::PeHeaderOffset + 7] = char(0xFF);
         }},
        {"section data beyond the file", [](QByteArray &f) { PutU32(f, Sections + 20, std::uint32_t(f.size() - 0x200)); }},
        {"section raw pointer wraps", [](QByteArray &f) { PutU32(f, Sections + 20, 0xFFFFFF00); }},
        {"section beyond the image", [](QByteArray &f) { PutU32(f, Sections + 12, 0x7FFFF000); }},
        {"section size beyond the image", [](QByteArray &f) { PutU32(f, Sections + 8, 0xFFFFF000); }},
        {"file cut inside a section", [dataRaw](QByteArray &f) { f.truncate(dataRaw + 0x1000); }},
        // Sections that overlap: in the image, or in the file (a byte copied twice).
        {"second section over the first's end", [](QByteArray &f) {
             PutU32(f, Sections + 40 + 12, Get32(f, Sections + 12) + Get32(f, Sections + 8) - 0x1000);
         }},
        {"second section at the first's address", [](QByteArray &f) { PutU32(f, Sections + 40 + 12, Get32(f, Sections + 12)); }},
        {"second section's file data inside the first's", [](QByteArray &f) {
             PutU32(f, Sections + 40 + 20, Get32(f, Sections + 20) + 0x200);
         }},
    };
    for (const auto &c : cases) {
        QByteArray file = good;
        c.damage(file);
        EXPECT_FALSE(Map(file)) << c.what;
    }
}

TEST(PeImage, LoadFileFailsForMissingFiles)
{
    EXPECT_FALSE(PeImage::LoadFile(QStringLiteral("/nonexistent/folder/ZV.exe")));
}
