#include "Zvcharset.h"

#include "platform/LittleEndian.h"
#include "platform/ResourceStream.h"

#include <algorithm>
#include <iterator>
#include <vector>

namespace {

struct ExplicitMapping {
    char16_t unit;
    uint8_t byte;
};

// Sorted by code unit.
constexpr ExplicitMapping kExplicitMappings[] = {
#include "ZvcharsetExplicit.inc"
};
static_assert(std::size(kExplicitMappings) == kExplicitMappingCount);

constexpr bool SortedByUnit()
{
    for (std::size_t i = 1; i < std::size(kExplicitMappings); ++i)
        if (kExplicitMappings[i - 1].unit >= kExplicitMappings[i].unit)
            return false;
    return true;
}
static_assert(SortedByUnit());

const ExplicitMapping *FindExplicit(char16_t u)
{
    const auto *end = std::end(kExplicitMappings);
    const auto *it = std::lower_bound(std::begin(kExplicitMappings), end, u,
                                      [](const ExplicitMapping &m, char16_t v) { return m.unit < v; });
    return it != end && it->unit == u ? it : nullptr;
}

// Explicit mappings that are answered only once UNIZV is loaded.
bool AnsweredAfterUniZv(char16_t u)
{
    return u == 0x0150 || u == 0x0151 || u == 0x0170 || u == 0x0171 || u == 0x0401 || u == 0x0451;
}

LazyResource &ZvUni()
{
    static LazyResource table(QStringLiteral("ZVuni"));
    return table;
}

LazyResource &ZvUpper()
{
    static LazyResource table(QStringLiteral("zvupper"));
    return table;
}

LazyResource &UniZv()
{
    static LazyResource table(QStringLiteral("uniZV"));
    return table;
}

// Entry b of ZVUNI.
char16_t TableUnit(const unsigned char *zvUni, uint8_t b)
{
    return char16_t(LoadU16(zvUni + 2 * b));
}

const QString kLf = QStringLiteral("\n");
const QString kCrLf = QStringLiteral("\r\n");

} // namespace

QString ReplaceAll(const QString &source, const QString &find, const QString &replacement)
{
    if (find.isEmpty())
        return source;
    // A text of any size is copied once at most: not at all when find does not occur in it
    // (the result shares the source's characters), else straight into a result of its
    // final size.
    const QChar *const begin = source.cbegin();
    const QChar *const end = source.cend();
    const auto next = [&](const QChar *from) { return std::search(from, end, find.cbegin(), find.cend()); };
    qsizetype count = 0;
    for (const QChar *at = next(begin); at != end; at = next(at + find.size()))
        ++count;
    if (count == 0)
        return source;
    QString result(source.size() + count * (replacement.size() - find.size()), Qt::Uninitialized);
    QChar *out = result.data();
    const QChar *from = begin;
    for (const QChar *at = next(begin); at != end; at = next(from)) {
        out = std::copy(from, at, out);
        out = std::copy(replacement.cbegin(), replacement.cend(), out);
        from = at + find.size();
    }
    std::copy(from, end, out);
    return result;
}

QString GameToUnicode(QByteArrayView text, bool convertLineBreaks)
{
    const qsizetype n = text.size();
    QString result(n, Qt::Uninitialized);
    QChar *out = result.data();
    qsizetype length = n;
    // The terminator goes through the table as well, so even an empty text loads it.
    const unsigned char *table = ZvUni().data();
    for (qsizetype i = 0; i <= n; ++i) {
        const char16_t u = TableUnit(table, i < n ? uint8_t(text[i]) : 0);
        if (u == 0) {
            length = i;
            break;
        }
        out[i] = QChar(u);
    }
    result.truncate(length);
    if (convertLineBreaks)
        result = ReplaceAll(result, kLf, kCrLf);
    return result;
}

QByteArray UnicodeToGame(const QString &input, bool convertLineBreaks)
{
    const QString text = convertLineBreaks ? ReplaceAll(input, kCrLf, kLf) : input;
    const qsizetype n = text.size();
    QByteArray result(n, Qt::Uninitialized);
    qsizetype length = n;
    for (qsizetype i = 0; i <= n; ++i) {
        const uint8_t b = UnicodeToGameChar(i < n ? text[i].unicode() : u'\0');
        if (b == 0) {
            length = i;
            break;
        }
        result[i] = char(b);
    }
    result.truncate(length);
    return result;
}

namespace {

QStringView UpToNul(QStringView text)
{
    const qsizetype nul = text.indexOf(QChar(u'\0'));
    return nul < 0 ? text : text.first(nul);
}

} // namespace

qsizetype GameLength(QStringView text)
{
    const QStringView converted = UpToNul(text);
    return converted.size() - converted.count(kCrLf);
}

bool GameShowsAll(QStringView text)
{
    for (const QChar c : UpToNul(text))
        if (c.unicode() != kGameDefaultChar && UnicodeToGameChar(c.unicode()) == kGameDefaultChar)
            return false;
    return true;
}

QByteArray GameUpperCase(QByteArrayView text)
{
    QByteArray result(text.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < text.size(); ++i)
        result[i] = char(GameUpperChar(uint8_t(text[i])));
    return result;
}

uint8_t GameUpperChar(uint8_t b) { return ZvUpper().data()[b]; }

char16_t GameCharToUnicode(uint8_t b)
{
    return TableUnit(ZvUni().data(), b);
}

uint8_t UnicodeToGameChar(char16_t u)
{
    const ExplicitMapping *m = FindExplicit(u);
    if (m && !AnsweredAfterUniZv(u))
        return m->byte;
    const unsigned char *uniZv = UniZv().data();
    if (m)
        return m->byte;
    if (u < 0x80)
        return uint8_t(u);
    if (u <= 0xFF)
        return u >= 0xBF || u == 0xA0 || u == 0xA1 || u == 0xA3 ? uint8_t(u) : kGameDefaultChar;
    if (u >= 0x0150 && u <= 0x0171)
        return kGameDefaultChar;
    if (u >= 0x0410 && u <= 0x044F)
        return uniZv[(u + 0xB0) & 0xFF];
    return kGameDefaultChar;
}
