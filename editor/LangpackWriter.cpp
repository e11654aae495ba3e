#include "LangpackWriter.h"

#include "LangpackFormat.h"
#include "Zvcharset.h"
#include "platform/FileSave.h"
#include "platform/LittleEndian.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <utility>

namespace {

QString RecordWord(const LangpackSaveRecord &r) { return r.group ? QStringLiteral("Group") : QStringLiteral("String"); }

// The string or list of the game that a record fills, and why records of other ids fill it too.
QString GameEntryName(uint32_t id)
{
    if (IsResourceStringId(id))
        return QStringLiteral("one string in the game, resource string %1: the game reads no sub-index in a "
                              "resource string's id")
            .arg(IdNumber(id));
    return QStringLiteral("one %1 in the game, that of slot %2: the game reads no sub-index outside slot 14")
        .arg(IsGameList(id) ? QStringLiteral("list") : QStringLiteral("string"))
        .arg(IdNumber(id));
}

QString CheckRecords(const std::vector<LangpackSaveRecord> &records)
{
    // The record that fills each string or list of the game.
    std::map<uint32_t, const LangpackSaveRecord *> entries;
    for (const LangpackSaveRecord &r : records) {
        if (r.id == EndMarker)
            return QStringLiteral("%1 %2 cannot be saved: that id marks the end of the record index.")
                .arg(RecordWord(r), IdText(r.id));
        if (IsSlot14SubListOutOfRange(r.id))
            return QStringLiteral("%1 %2 has sub-index %3; slot 14 holds only the sub-lists 0 to %4.")
                .arg(RecordWord(r), IdText(r.id))
                .arg(IdSubIndex(r.id))
                .arg(kSlot14LastSubList);
        if (r.group && r.lines.size() > qsizetype(kMaxListLines))
            return QStringLiteral("Group %1 has %2 checked lines; a group can hold at most %3.")
                .arg(IdText(r.id))
                .arg(r.lines.size())
                .arg(kMaxListLines);
        const uint32_t entry = GameEntryOf(r.id);
        if (entry == EndMarker)
            continue;
        const auto [filled, fresh] = entries.emplace(entry, &r);
        if (!fresh)
            return QStringLiteral("%1 %2 and %3 %4 fill %5. Keep only one of them checked.")
                .arg(RecordWord(*filled->second), IdText(filled->second->id), RecordWord(r), IdText(r.id),
                     GameEntryName(r.id));
    }
    return {};
}

// The size of the file that BuildLangpack would write, or of its start when that passes
// `limit`: counted from the texts without converting them, so that a document of
// gigabytes is refused before anything is built.
uint64_t LangpackSize(const std::vector<LangpackSaveRecord> &records, uint64_t limit)
{
    uint64_t index = kLangpackHeaderSize + 4;   // the header and the EndMarker of the index
    uint64_t units = 0;                         // the pool, one byte per code unit and a 0
    auto texts = [&records](auto &&each) {
        for (const LangpackSaveRecord &r : records) {
            if (!r.group) {
                each(r.text);
                continue;
            }
            for (const QString &line : r.lines)
                each(line);
        }
    };
    for (const LangpackSaveRecord &r : records)
        index += r.group ? 12 + 4 * uint64_t(r.lines.size()) : 12;
    texts([&units](const QString &text) { units += uint64_t(text.size()) + 1; });
    if (index + units <= limit)
        return index + units;
    // A line break (CR LF) is one byte, and a text ends at a U+0000. Texts that share their
    // characters (records naming one string of a file) are counted once.
    uint64_t size = index;
    std::map<std::pair<const QChar *, qsizetype>, uint64_t> lengths;
    texts([&](const QString &text) {
        if (size > limit)
            return;
        const auto [at, fresh] = lengths.try_emplace({text.constData(), text.size()}, 0);
        if (fresh)
            at->second = uint64_t(GameLength(text)) + 1;
        size += at->second;
    });
    return size;
}

// Appends one pool string and its offset; notes whether the text holds a character that the
// game cannot show (which the conversion turns into kGameDefaultChar).
void AppendString(QByteArray &index, QByteArray &pool, const QString &text, bool &unshowable)
{
    AppendU32(index, uint32_t(pool.size()));
    const QByteArray bytes = UnicodeToGame(text, true);
    if (bytes.contains(char(kGameDefaultChar)) && !GameShowsAll(text))
        unshowable = true;
    pool.append(bytes);
    pool.append('\0');
}

} // namespace

int NameFieldMaxLength(QStringView name)
{
    return int(kLangpackNameSize) - 1 + int(name.count(QStringLiteral("\r\n")));
}

QString IdText(uint32_t id) { return QStringLiteral("%1").arg(id, 8, 16, QLatin1Char('0')).toUpper(); }

QString LangpackRefusal(const std::vector<LangpackSaveRecord> &records, uint64_t sizeLimit)
{
    const QString error = CheckRecords(records);
    if (!error.isEmpty() || LangpackSize(records, sizeLimit) <= sizeLimit)
        return error;
    return QStringLiteral("The checked texts make the langpack larger than %1 MB, the most that the game is sure "
                          "to load.")
        .arg(double(sizeLimit) / (1 << 20));
}

uint32_t TruncatedLanguageId(double value)
{
    if (!std::isfinite(value))
        return 0;
    return uint32_t(int64_t(std::trunc(value)));
}

LangpackBuildResult BuildLangpack(const LangpackSaveHeader &header, const std::vector<LangpackSaveRecord> &records,
                                  uint64_t sizeLimit)
{
    LangpackBuildResult result;
    result.error = LangpackRefusal(records, sizeLimit);
    if (!result.error.isEmpty())
        return result;

    QByteArray file(int(kLangpackHeaderSize), '\0');
    PutU32(file, 0, kLangpackMagic0);
    PutU32(file, 4, kLangpackMagic1);
    for (int i = 0; i < 4; ++i) {
        file[8 + 2 * i] = char(kLangpackGameVersion[i] & 0xFF);
        file[9 + 2 * i] = char(kLangpackGameVersion[i] >> 8);
    }
    PutU32(file, kLangpackLanguageIdOffset, header.languageId);
    PutU32(file, kLangpackBaseLanguageOffset, header.baseLanguage);
    // One byte per code unit, with the line-break rule of the texts (CR LF is written as
    // LF), which the open reverses: a name that holds a line break reads back as it was
    // saved. The field keeps its last byte for the 0, so a longer name is cut to 31 bytes.
    // The field is already zero, which also ends an empty name.
    const QByteArray name = UnicodeToGame(header.name, true);
    const int nameBytes = std::min<int>(int(name.size()), int(kLangpackNameSize) - 1);
    for (int i = 0; i < nameBytes; ++i)
        file[int(kLangpackNameOffset) + i] = name[i];
    result.unshowableName = name.left(nameBytes).contains(char(kGameDefaultChar)) && !GameShowsAll(header.name);

    QByteArray pool;
    auto row = [&result](uint32_t id, bool unshowable) {
        if (!unshowable)
            return;
        ++result.unshowableRows;
        if (result.unshowableIds.empty() || result.unshowableIds.back() != id)
            result.unshowableIds.push_back(id);
    };
    for (const LangpackSaveRecord &r : records) {
        AppendU32(file, r.id);
        bool unshowable = false;
        if (!r.group) {
            AppendU32(file, KindSingle);
            AppendString(file, pool, r.text, unshowable);
            row(r.id, unshowable);
            continue;
        }
        AppendU32(file, KindGroup);
        for (const QString &line : r.lines) {
            unshowable = false;
            AppendString(file, pool, line, unshowable);
            row(r.id, unshowable);
        }
        AppendU32(file, EndMarker);
    }
    AppendU32(file, EndMarker);
    PutU32(file, kLangpackPoolOffsetOffset, uint32_t(file.size()));
    file.append(pool);

    result.ok = true;
    result.bytes = std::move(file);
    return result;
}

void SaveLangpackFile(const QString &fileName, const QByteArray &bytes)
{
    SaveBytesToFile(fileName, bytes);
}
