// Langpack writer: the bytes of a .ZVlang file from the header fields and the checked
// records of the document, and the safe write of those bytes to disk.
//
// BuildLangpack keeps every rule the module's reader depends on, refusing instead of
// writing a file that the game would read otherwise than the editor shows it:
//  - a group with more than 255 lines is refused;
//  - two records that the game files as one string or list are refused (the game reads no
//    sub-index outside slot 14, see GameEntryOf): it would join or drop what the editor
//    shows as two records. So every list of the game gets its lines from one record;
//  - a slot-14 id (0x02000Exx) with a sub-index above 14 is refused;
//  - an id equal to the EndMarker (0xFFFFFFFF) is refused: it would end the index;
//  - a file larger than kMaxLangpackSize is refused, before anything is built.
// The refusal text names the record; nothing is built. A name longer than 31 bytes is cut
// to its first 31 so that its 0 byte stays inside the 32-byte field.
//
// SaveLangpackFile does not destroy the file it replaces: the bytes go to a temporary file
// beside the target, which takes the target's place only once it is complete; only where
// the folder does not let the user create that file is the target written in place
// (SaveBytesToFile). On failure it throws Exception with "Cannot create file "<path>".
// <reason>" or "Stream write error".
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <cstddef>
#include <cstdint>
#include <vector>

struct LangpackSaveHeader {
    uint32_t languageId = 0;    // the ID field's value truncated toward zero (TruncatedLanguageId)
    uint32_t baseLanguage = 0;  // languageId of the selected LangdefEntry, zero-extended
    QString name;               // the name field's text, UTF-16 code units
};

// One checked top-level record, in tree order.
struct LangpackSaveRecord {
    uint32_t id = 0;
    bool group = false;
    QString text;       // single: its translation (newText)
    QStringList lines;  // group: the translations of its checked lines, in order
};

struct LangpackBuildResult {
    bool ok = false;
    QByteArray bytes;  // the whole file when ok
    QString error;     // why the save was refused when !ok
    // Texts holding characters that the game cannot show, written as kGameDefaultChar: the
    // name, and the rows (a single or one line of a group) with the ids of their records.
    bool unshowableName = false;
    std::size_t unshowableRows = 0;
    std::vector<uint32_t> unshowableIds;  // in file order, each record once
};

// The largest langpack that a save writes. The module reads a langpack's strings into one
// block of the game's 32-bit address space; in the game double under Wine a block of 560 MB
// still loads and one of 561 MB does not, and the game itself holds far more memory than
// the double. The limit keeps well below that bound.
inline constexpr uint64_t kMaxLangpackSize = uint64_t(256) << 20;

// The longest text of the name field that a save writes whole: 31 bytes, in which a line
// break (CR LF in the field) is one byte.
int NameFieldMaxLength(QStringView name);

// The ID field's value as the header stores it: truncated toward zero, low 32 bits.
uint32_t TruncatedLanguageId(double value);

// An id as the tree's ID column shows it: eight upper-case hexadecimal digits.
QString IdText(uint32_t id);

// Why the records cannot be saved (see above), or an empty text; cheap, nothing is built.
QString LangpackRefusal(const std::vector<LangpackSaveRecord> &records, uint64_t sizeLimit = kMaxLangpackSize);

// The file of the header and the records, or why it is not built. `sizeLimit` is the largest
// file that it builds.
LangpackBuildResult BuildLangpack(const LangpackSaveHeader &header, const std::vector<LangpackSaveRecord> &records,
                                  uint64_t sizeLimit = kMaxLangpackSize);

// Writes `bytes` to `fileName` through a temporary file that replaces it when complete, or
// in place where no temporary file can be made. Throws Exception on failure (see above).
void SaveLangpackFile(const QString &fileName, const QByteArray &bytes);
