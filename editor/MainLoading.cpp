// Opening a langpack and laying its records over the stock strings.
//
// The bytes are taken apart by ParseLangpack, which trusts nothing in the file (see
// LangpackReader.h for what it does with each kind of damage); this file lays the records
// it found over a tree freshly built from the stock strings and, when the file was
// damaged, then names the file and its damage in one warning.
#include "Main.h"

#include "LangpackFormat.h"
#include "LangpackReader.h"
#include "LangpackWriter.h"
#include "PoolTexts.h"
#include "TopLevelIndex.h"
#include "Zvcharset.h"
#include "platform/FileLoad.h"
#include "platform/MessageBox.h"
#include "platform/SpinEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QStringList>

#include <string_view>
#include <utility>
#include <vector>

namespace {

// The texts of the records' values in file order (see PoolTexts: an index may name one long
// string, or places inside it, from every record).
std::vector<QString> ValueTexts(const std::vector<LangpackRecordView> &records)
{
    std::vector<PoolValue> values;
    for (const LangpackRecordView &record : records)
        values.insert(values.end(), record.values.begin(), record.values.end());
    return PoolTexts(values);
}

// The warning after a damaged langpack was loaded: the file, one line for each kind of
// damage found (in the order of the file), what the game makes of rows left unchecked, and
// that the rest was loaded. `keptId` is what the ID field holds of the file's language id,
// `keptBase` the base language the field shows.
QString DamageWarning(const QString &fileName, const LangpackContent &content, std::size_t fileSize, double keptId,
                      const QString &keptBase)
{
    const LangpackDamage &d = content.damage;
    const LangpackHeaderView &header = content.header;
    QStringList lines{QStringLiteral("The langpack file is damaged:"), fileName};
    if (d.languageIdOutOfRange)
        lines << QStringLiteral("The language id %1 lies outside 0 to %2, so the game refuses the langpack with a "
                                "message; the ID field holds %3.")
                     .arg(header.languageId)
                     .arg(kLastLanguageId)
                     .arg(keptId);
    if (d.baseLanguageOutOfRange)
        lines << QStringLiteral("The base language %1 lies outside 0 to %2, so the game refuses the langpack with a "
                                "message; the base language field holds %3.")
                     .arg(header.baseLanguage)
                     .arg(kLastBaseLanguage)
                     .arg(keptBase);
    if (d.nameUnterminated)
        lines << QStringLiteral("The name field has no terminating 0.");
    const QString nothingTaken = QStringLiteral(": no row is checked, and the game takes nothing from the file.");
    if (d.poolInHeader)
        lines << QStringLiteral("The string pool offset %1 lies inside the %2-byte header")
                         .arg(header.poolOffset)
                         .arg(kLangpackHeaderSize) +
                     nothingTaken;
    if (d.poolPastEnd)
        lines << QStringLiteral("The string pool offset %1 lies past the end of the file (%2 bytes)")
                         .arg(header.poolOffset)
                         .arg(qulonglong(fileSize)) +
                     nothingTaken;
    // Each with its count in the place of %1, in the form for one or for another number.
    const struct {
        bool found;
        std::size_t count;
        const char *one;
        const char *many;
    } counted[] = {
        {d.singlesWithEndMarker != 0, d.singlesWithEndMarker,
         "%1 single record has the end marker as its value; its row is left unchecked.",
         "%1 single records have the end marker as their value; their rows are left unchecked."},
        {d.valuesOutside != 0, d.valuesOutside, "%1 value points outside the strings; its row is left unchecked.",
         "%1 values point outside the strings; their rows are left unchecked."},
        {d.valuesUnterminated != 0, d.valuesUnterminated,
         "%1 value names a string without its terminating 0; its text runs to the end of the file.",
         "%1 values name a string without its terminating 0; their texts run to the end of the file."},
        {d.indexCut, d.recordsBeforeCut,
         "The record index ends before its end marker, after %1 complete record; what follows it is left "
         "out, in the game too.",
         "The record index ends before its end marker, after %1 complete records; what follows them is left "
         "out, in the game too."},
        {d.kindsOther != 0, d.kindsOther,
         "%1 record has a kind other than 0 or 1; it is read as a group, in the game too.",
         "%1 records have a kind other than 0 or 1; they are read as groups, in the game too."},
        {d.repeatedIds != 0, d.repeatedIds,
         "%1 record repeats the id of an earlier one; as in the game, a list gets the lines of both, and a "
         "string the later one.",
         "%1 records repeat the id of an earlier one; as in the game, a list gets the lines of each, and a "
         "string the last one."},
        {d.sharedEntries != 0, d.sharedEntries,
         "%1 record fills the same string or list in the game as a record of another id (the game reads no "
         "sub-index outside slot 14): the game joins such lists and takes the last such string in the file, "
         "and a save refuses them while more than one is checked.",
         "%1 records fill the same string or list in the game as a record of another id (the game reads no "
         "sub-index outside slot 14): the game joins such lists and takes the last such string in the file, "
         "and a save refuses them while more than one is checked."},
        {d.listsOverfull != 0, d.listsOverfull,
         "%1 list gets more than 255 lines; the game shows its first 255, and a save refuses more.",
         "%1 lists get more than 255 lines; the game shows the first 255 of each, and a save refuses more."},
        {d.subListsOutOfRange != 0, d.subListsOutOfRange,
         "%1 record of slot 14 has a sub-list index above 14; the game reads it over, and a save refuses it "
         "while it is checked.",
         "%1 records of slot 14 have a sub-list index above 14; the game reads them over, and a save refuses "
         "them while they are checked."},
    };
    for (const auto &line : counted)
        if (line.found)
            lines << QString::fromLatin1(line.count == 1 ? line.one : line.many).arg(qulonglong(line.count));
    // With the pool out of its place the game takes nothing, as its line says.
    if ((d.singlesWithEndMarker || d.valuesOutside) && !d.poolOutOfPlace())
        lines << QStringLiteral("In the game a record left unchecked keeps the base language's text or list, and "
                                "a line left unchecked is left out: the later lines of its group move up one "
                                "place, as a save writes them.");
    lines << QStringLiteral("What could be read has been loaded.");
    return lines.join(QLatin1Char('\n'));
}

} // namespace

void TZvLngFrm::LoadLangpack(const QString &fileName)
{
    FiName->setText(fileName);
    const QByteArray bytes = LoadBytesFromFile(fileName);
    const LangpackContent content = ParseLangpack(bytes.constData(), std::size_t(bytes.size()));
    if (!content.recognised) {
        MessageBoxW(nullptr, QStringLiteral("Unknown file structure."), QStringLiteral("Error detected."),
                    MB_OK | MB_ICONERROR);
        return;
    }

    // From here on the document is replaced: until it stands, it owns no file.
    OwnFile.clear();
    const LangpackHeaderView &header = content.header;
    // A line break of the name is one byte of the field but two characters (CR LF) here.
    const QString name = GameText(header.name);
    Nameed->setMaxLength(NameFieldMaxLength(name));
    Nameed->setText(name);
    SetLanguageId(double(header.languageId));

    BaseLangCb->setCurrentIndex(DefaultBaseIndex);
    ClearTree();
    FillTreeFromBase();
    // FindLangIndex compares all 32 bits, so an id above 0xFFFF matches no language.
    const int base = FindLangIndex(int32_t(header.baseLanguage));
    if (base >= 0) {
        BaseLangCb->setCurrentIndex(base);
        ReloadTemplates();
    }

    std::vector<QString> texts = ValueTexts(content.records);   // each handed on once
    std::size_t nextText = 0;
    Tree->BeginUpdate();
    TopLevelIndex topLevel(*this);
    for (const LangpackRecordView &record : content.records) {
        const TopLevelIndex::Place place = topLevel.Find(record.id);
        PVirtualNode node = place.node;
        if (record.isSingle()) {
            QString &text = texts[nextText++];
            if (node) {
                RecData *data = NodeRecord(node);
                data->newText = std::move(text);
                data->kind = KindSingle;
                Tree->InvalidateNode(node);
            } else {
                node = topLevel.Insert(place, RecData{record.id, KindSingle, QString(), std::move(text)});
            }
            node->CheckState = csCheckedNormal;
            continue;
        }

        if (node) {
            RecData *data = NodeRecord(node);
            data->newText.clear();
            data->kind = KindGroup;
            Tree->InvalidateNode(node);
        } else {
            node = topLevel.Insert(place, RecData{record.id, KindGroup,
                                                  QString::fromUtf16(kGroupTemplatePrefix), QString()});
        }
        node->CheckState = csCheckedNormal;
        // Lines go by position: the n-th value to the n-th line, new last lines after them.
        // A value that names no string leaves its line as it is (a new line unchecked and
        // empty), so that the values behind it still find their own lines.
        PVirtualNode cursor = node->FirstChild;
        for (const LangpackValueView &value : record.values) {
            QString &text = texts[nextText++];
            if (!cursor) {
                cursor = InsertRecordNode(node, amAddChildLast,
                                          RecData{record.id, KindSingle, QString(), std::move(text)});
            } else if (value) {
                NodeRecord(cursor)->newText = std::move(text);
                Tree->InvalidateNode(cursor);
            }
            if (value)
                cursor->CheckState = csCheckedNormal;
            cursor = cursor->NextSibling;
        }
    }
    Tree->EndUpdate();

    // The walk may have changed the translation of the focused node behind the memos; show
    // that node again, so that the next commit compares the memo with what the node now
    // holds.
    ShowFocusedNode();
    // The document stands: it is the file's, unchanged (a step above that raised leaves
    // the flag, and a document that owns no file).
    OwnFile = fileName;
    MarkUnchanged();

    if (content.damage.any())
        MessageBoxW(nullptr,
                    DamageWarning(fileName, content, std::size_t(bytes.size()), IDed->Value(),
                                  BaseLangCb->currentText()),
                    QStringLiteral("Warning"), MB_OK | MB_ICONWARNING);
}
