#include "PeImage.h"

#include "Exception.h"
#include "LittleEndian.h"

#include <QFile>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <map>
#include <unordered_set>
#include <utility>

namespace {

// Offsets of the file format that this layer reads.
constexpr std::uint32_t DosHeaderSize = 0x40;
constexpr std::uint32_t DosNewHeaderField = 0x3C;   // e_lfanew
constexpr std::uint32_t CoffHeaderSize = 20;         // after the 4-byte signature
constexpr std::uint16_t OptionalMagicPe32 = 0x10B;
constexpr std::uint32_t OptSizeOfImage = 56;
constexpr std::uint32_t OptSizeOfHeaders = 60;
constexpr std::uint32_t OptNumberOfRvaAndSizes = 92;
constexpr std::uint32_t OptDataDirectories = 96;
constexpr std::uint32_t ResourceDirectoryIndex = 2;
constexpr std::uint32_t SectionHeaderSize = 40;
constexpr std::uint32_t ResourceTableHeaderSize = 16;
constexpr std::uint32_t ResourceEntrySize = 8;
constexpr std::uint32_t ResourceDataEntrySize = 16;
constexpr std::uint32_t HighBit = 0x80000000u;

// Little-endian reads inside `bytes`; false when [offset, offset + n) is not inside.
bool Inside(std::span<const std::uint8_t> bytes, std::uint64_t offset, std::uint64_t n)
{
    return offset <= bytes.size() && n <= bytes.size() - offset;
}

std::optional<std::uint16_t> U16(std::span<const std::uint8_t> bytes, std::uint64_t offset)
{
    if (!Inside(bytes, offset, 2))
        return std::nullopt;
    return LoadU16(bytes.data() + offset);
}

std::optional<std::uint32_t> U32(std::span<const std::uint8_t> bytes, std::uint64_t offset)
{
    if (!Inside(bytes, offset, 4))
        return std::nullopt;
    return LoadU32(bytes.data() + offset);
}

} // namespace

QString PeHex(std::uint64_t value, int digits)
{
    return QStringLiteral("0x") + QString::number(value, 16).toUpper().rightJustified(digits, QLatin1Char('0'));
}

std::optional<PeImage> PeImage::LoadFile(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    if (file.error() != QFileDevice::NoError)
        return std::nullopt;
    return FromFileBytes(std::span(reinterpret_cast<const std::uint8_t *>(bytes.constData()),
                                   static_cast<std::size_t>(bytes.size())));
}

std::optional<PeImage> PeImage::FromFileBytes(std::span<const std::uint8_t> file)
{
    if (!Inside(file, 0, DosHeaderSize) || file[0] != 'M' || file[1] != 'Z')
        return std::nullopt;
    const std::uint64_t peHeader = *U32(file, DosNewHeaderField);
    if (!Inside(file, peHeader, 4 + CoffHeaderSize)
        || std::memcmp(file.data() + peHeader, "PE\0\0", 4) != 0)
        return std::nullopt;
    const std::uint64_t coff = peHeader + 4;
    const std::uint16_t sectionCount = *U16(file, coff + 2);
    const std::uint16_t optionalSize = *U16(file, coff + 16);
    const std::uint64_t opt = coff + CoffHeaderSize;
    if (optionalSize < OptDataDirectories || !Inside(file, opt, optionalSize)
        || *U16(file, opt) != OptionalMagicPe32)
        return std::nullopt;

    const std::uint32_t imageSize = *U32(file, opt + OptSizeOfImage);
    const std::uint32_t headersSize = *U32(file, opt + OptSizeOfHeaders);
    if (imageSize == 0 || imageSize > MaxImageSize)
        return std::nullopt;

    // The resource directory, when the header has room for its data-directory slot.
    const std::uint32_t directoryCount = *U32(file, opt + OptNumberOfRvaAndSizes);
    std::uint32_t resourceRva = 0;
    std::uint32_t resourceSize = 0;
    const std::uint64_t resourceSlot = opt + OptDataDirectories + 8 * ResourceDirectoryIndex;
    if (directoryCount > ResourceDirectoryIndex && resourceSlot + 8 <= opt + optionalSize) {
        resourceRva = *U32(file, resourceSlot);
        resourceSize = *U32(file, resourceSlot + 4);
    }

    // The sections: where each lies in the image and which bytes of the file it takes.
    struct Section
    {
        std::uint64_t address, extent, rawPointer, copy;
    };
    const std::uint64_t sections = opt + optionalSize;
    if (!Inside(file, sections, std::uint64_t(sectionCount) * SectionHeaderSize))
        return std::nullopt;
    std::vector<Section> mapping;
    mapping.reserve(sectionCount);
    for (std::uint32_t s = 0; s < sectionCount; ++s) {
        const std::uint64_t header = sections + std::uint64_t(s) * SectionHeaderSize;
        const std::uint32_t virtualSize = *U32(file, header + 8);
        const std::uint32_t virtualAddress = *U32(file, header + 12);
        const std::uint32_t rawSize = *U32(file, header + 16);
        const std::uint32_t rawPointer = *U32(file, header + 20);
        const std::uint64_t extent = virtualSize != 0 ? virtualSize : rawSize;
        const std::uint64_t copy = std::min<std::uint64_t>(rawSize, extent);
        if (extent > imageSize || virtualAddress > imageSize - extent)
            return std::nullopt;
        if (copy != 0 && !Inside(file, rawPointer, copy))
            return std::nullopt;
        mapping.push_back({virtualAddress, extent, rawPointer, copy});
    }
    // No two sections share bytes of the image or of the file.
    const auto disjoint = [&mapping](auto start, auto size) {
        std::vector<std::pair<std::uint64_t, std::uint64_t>> ranges;
        for (const Section &section : mapping)
            if (section.*size != 0)
                ranges.emplace_back(section.*start, section.*start + section.*size);
        std::sort(ranges.begin(), ranges.end());
        for (std::size_t r = 1; r < ranges.size(); ++r)
            if (ranges[r].first < ranges[r - 1].second)
                return false;
        return true;
    };
    if (!disjoint(&Section::address, &Section::extent) || !disjoint(&Section::rawPointer, &Section::copy))
        return std::nullopt;

    // Zero-filled by the allocator: the pages that no section fills cost no memory.
    PeImage image;
    image.image_.reset(static_cast<std::uint8_t *>(std::calloc(imageSize, 1)));
    if (!image.image_)
        return std::nullopt;
    image.size_ = imageSize;

    // The headers come first, as far as the file and the image hold them.
    const std::uint64_t headerCopy = std::min<std::uint64_t>({headersSize, file.size(), imageSize});
    std::memcpy(image.image_.get(), file.data(), headerCopy);
    for (const Section &section : mapping)
        if (section.copy != 0)
            std::memcpy(image.image_.get() + section.address, file.data() + section.rawPointer, section.copy);

    if (resourceRva != 0 && resourceSize != 0)
        image.resourceRva_ = resourceRva;
    return image;
}

std::optional<std::uint32_t> PeImage::ReadU32(std::uint64_t rva) const
{
    return U32(Bytes(), rva);
}

std::optional<std::string_view> PeImage::ReadCString(std::uint64_t rva) const
{
    if (rva >= size_)
        return std::nullopt;
    const std::uint8_t *begin = image_.get() + rva;
    const void *nul = std::memchr(begin, 0, size_ - rva);
    if (nul == nullptr)
        return std::nullopt;
    return std::string_view(reinterpret_cast<const char *>(begin),
                            static_cast<std::size_t>(static_cast<const std::uint8_t *>(nul) - begin));
}

namespace {

struct DirectoryEntry
{
    std::uint32_t name;   // integer id, or a string name with the top bit set
    std::uint32_t target; // data entry offset, or a table with the top bit set

    bool IntegerName() const { return name <= 0xFFFF; }
    bool LeadsToTable() const { return (target & HighBit) != 0; }
    std::uint32_t Offset() const { return target & ~HighBit; }
};

[[noreturn]] void Damaged(const QString &what)
{
    throw Exception(QStringLiteral("The resource directory is damaged: %1.").arg(what));
}

QString ResourceName(std::uint16_t type, std::uint16_t name, std::uint16_t language)
{
    return QStringLiteral("name %1, language %2 of type %3").arg(name).arg(PeHex(language, 4)).arg(type);
}

// The tables of one walk of the resource directory, each read once.
class DirectoryWalk
{
public:
    DirectoryWalk(std::span<const std::uint8_t> image, std::uint32_t root) : image_(image), root_(root) {}

    // The entries of the table at `offset` from the root, in their order.
    std::vector<DirectoryEntry> Table(std::uint32_t offset)
    {
        const std::uint64_t table = std::uint64_t(root_) + offset;
        if (!Inside(image_, table, ResourceTableHeaderSize))
            Damaged(QStringLiteral("its table at %1 lies outside the image").arg(PeHex(table, 8)));
        const std::uint32_t count = std::uint32_t(*U16(image_, table + 12)) + *U16(image_, table + 14);
        const std::uint64_t end = table + ResourceTableHeaderSize + std::uint64_t(count) * ResourceEntrySize;
        if (!Inside(image_, table, end - table))
            Damaged(QStringLiteral("its table at %1 runs past the end of the image").arg(PeHex(table, 8)));
        // A tree: no table shares a byte with another one (or is reached a second time).
        const auto next = tables_.lower_bound(table);
        if ((next != tables_.end() && next->first < end) || (next != tables_.begin() && std::prev(next)->second > table))
            Damaged(QStringLiteral("its table at %1 overlaps another of its tables").arg(PeHex(table, 8)));
        tables_.emplace(table, end);

        std::vector<DirectoryEntry> entries(count);
        for (std::uint32_t e = 0; e < count; ++e) {
            const std::uint64_t at = table + ResourceTableHeaderSize + std::uint64_t(e) * ResourceEntrySize;
            entries[e] = {*U32(image_, at), *U32(image_, at + 4)};
        }
        return entries;
    }

    // The bytes that the data entry at `offset` from the root names, for the resource
    // (type, name, language).
    std::span<const std::uint8_t> Data(std::uint32_t offset, std::uint16_t type, std::uint16_t name,
                                       std::uint16_t language) const
    {
        const std::uint64_t entry = std::uint64_t(root_) + offset;
        if (!Inside(image_, entry, ResourceDataEntrySize))
            Damaged(QStringLiteral("the data entry of %1 at %2 lies outside the image")
                        .arg(ResourceName(type, name, language), PeHex(entry, 8)));
        const std::uint32_t rva = *U32(image_, entry);
        const std::uint32_t size = *U32(image_, entry + 4);
        if (!Inside(image_, rva, size))
            Damaged(QStringLiteral("the data of %1 (%2 bytes at %3) lies outside the image")
                        .arg(ResourceName(type, name, language))
                        .arg(size)
                        .arg(PeHex(rva, 8)));
        return image_.subspan(rva, size);
    }

private:
    std::span<const std::uint8_t> image_;
    std::uint32_t root_;
    std::map<std::uint64_t, std::uint64_t> tables_; // start -> end
};

} // namespace

std::vector<PeResource> PeImage::Resources(std::uint16_t type) const
{
    std::vector<PeResource> resources;
    if (resourceRva_ == 0)
        return resources;
    DirectoryWalk walk(Bytes(), resourceRva_);
    const std::vector<DirectoryEntry> root = walk.Table(0);
    const auto typeEntry = std::find_if(root.begin(), root.end(),
                                        [type](const DirectoryEntry &e) { return e.name == type; });
    if (typeEntry == root.end())
        return resources;
    if (!typeEntry->LeadsToTable())
        Damaged(QStringLiteral("type %1 leads to data instead of its table of names").arg(type));

    std::vector<bool> seen(0x10000, false);
    for (const DirectoryEntry &nameEntry : walk.Table(typeEntry->Offset())) {
        if (!nameEntry.IntegerName() || seen[nameEntry.name])
            continue;
        seen[nameEntry.name] = true;
        const auto name = static_cast<std::uint16_t>(nameEntry.name);
        if (!nameEntry.LeadsToTable())
            Damaged(QStringLiteral("name %1 of type %2 leads to data instead of its table of languages")
                        .arg(name)
                        .arg(type));
        std::unordered_set<std::uint32_t> languages;
        for (const DirectoryEntry &languageEntry : walk.Table(nameEntry.Offset())) {
            if (!languageEntry.IntegerName() || !languages.insert(languageEntry.name).second)
                continue;
            const auto language = static_cast<std::uint16_t>(languageEntry.name);
            if (languageEntry.LeadsToTable())
                Damaged(ResourceName(type, name, language) + QStringLiteral(" leads to a table instead of its data"));
            resources.push_back({name, language, walk.Data(languageEntry.Offset(), type, name, language)});
        }
    }
    std::sort(resources.begin(), resources.end(), [](const PeResource &a, const PeResource &b) {
        return a.name != b.name ? a.name < b.name : a.language < b.language;
    });
    return resources;
}

std::optional<std::span<const std::uint8_t>> PeImage::FindResource(std::uint16_t type, std::uint16_t name,
                                                                   std::uint16_t language) const
{
    for (const PeResource &resource : Resources(type))
        if (resource.name == name && resource.language == language)
            return resource.bytes;
    return std::nullopt;
}
