// The Save command and the writing of the checked records as a langpack.
//
// Save writes what the window shows: it first ends every edit still open (SettleOpenEdits),
// however it is given, so Ctrl+S and Alt+S write the same file as a click. The save dialog
// itself asks nothing about an existing file; Save asks before it replaces a file that is
// not the document's own (the file it was opened from or last saved to), such as the
// langpack that New left in the path field or a file that Open refused.
//
// A save never leaves a damaged file behind: the bytes are built in memory first, a
// document that the game would read otherwise than it is shown (a list of more than 255
// lines, a slot-14 sub-index above 14, two records that the game files as one, more than the
// game loads) is refused with a message naming the records, and the file is written beside
// its target and takes its place only once it is complete. A save that wrote characters the
// game cannot show then says where they are.
#include "Main.h"

#include "FileDialog.h"
#include "LangpackFormat.h"
#include "LangpackWriter.h"
#include "platform/MessageBox.h"
#include "platform/SpinEdit.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFileInfo>
#include <QLineEdit>
#include <QStringList>

#include <algorithm>
#include <vector>

namespace {

// The checked part of the document in tree order: every top-level node whose check state
// is not 0, and of a group the lines whose check state is exactly csCheckedNormal (a
// pressed state lasts only while the box is held down).
std::vector<LangpackSaveRecord> CheckedRecords(const TZvLngFrm &frm)
{
    std::vector<LangpackSaveRecord> records;
    for (PVirtualNode node = frm.Tree->RootNode()->FirstChild; node; node = node->NextSibling) {
        if (node->CheckState == csUncheckedNormal)
            continue;
        const RecData *data = frm.NodeRecord(node);
        if (!data)
            continue;
        LangpackSaveRecord record;
        record.id = data->id;
        record.group = data->kind != KindSingle;
        if (!record.group) {
            record.text = data->newText;
        } else {
            for (PVirtualNode line = node->FirstChild; line; line = line->NextSibling) {
                const RecData *lineData = frm.NodeRecord(line);
                if (line->CheckState == csCheckedNormal && lineData)
                    record.lines.append(lineData->newText);
            }
        }
        records.push_back(std::move(record));
    }
    return records;
}

LangpackBuildResult BuildDocument(const TZvLngFrm &frm)
{
    LangpackSaveHeader header;
    header.languageId = TruncatedLanguageId(frm.IDed->Value());
    header.baseLanguage = frm.LangdefStream->Entry(frm.BaseLangCb->currentIndex()).languageId;
    header.name = frm.Nameed->text();
    return BuildLangpack(header, CheckedRecords(frm));
}

// A document that breaks a rule of the format is not saved; the message names the record.
void ShowRefusal(const QString &reason)
{
    MessageBoxW(nullptr, reason + QStringLiteral("\nThe langpack was not saved."),
                QStringLiteral("Error!"), MB_OK | MB_ICONWARNING);
}

// After a save that wrote characters the game cannot show (as the byte 0x7F): where they are.
void ShowUnshowableNotice(const LangpackBuildResult &built)
{
    constexpr std::size_t kIdsNamed = 5;
    QStringList lines{QStringLiteral("The game cannot show some of the characters saved: each was written as the "
                                     "byte 0x7F, an invisible character when the file is opened again.")};
    if (built.unshowableName)
        lines << QStringLiteral("In the name.");
    if (built.unshowableRows) {
        QStringList ids;
        for (std::size_t i = 0; i < std::min(built.unshowableIds.size(), kIdsNamed); ++i)
            ids << IdText(built.unshowableIds[i]);
        const QString more = built.unshowableIds.size() > kIdsNamed ? QStringLiteral(" and more") : QString();
        const QString named = ids.join(QStringLiteral(", "));
        lines << (built.unshowableRows == 1
                      ? QStringLiteral("In 1 row, of the record %1.").arg(named)
                      : QStringLiteral("In %1 rows, of the records %2%3.")
                            .arg(QString::number(built.unshowableRows), named, more));
    }
    lines << QStringLiteral("The langpack was saved.");
    MessageBoxW(nullptr, lines.join(QLatin1Char('\n')), QStringLiteral("Warning"), MB_OK | MB_ICONWARNING);
}

// The folder part of a path, up to and including its last separator, and the rest.
qsizetype LastSeparator(const QString &path)
{
    qsizetype at = path.lastIndexOf(QLatin1Char('/'));
#ifdef Q_OS_WIN
    at = std::max({at, path.lastIndexOf(QLatin1Char('\\')), path.lastIndexOf(QLatin1Char(':'))});
#endif
    return at;
}

// True when a save may write `fileName`: a file that does not exist yet, the document's own
// file, or another file that the user agrees to replace.
bool MayReplace(const QString &fileName, const QString &ownFile)
{
    const QFileInfo target(fileName);
    if (!target.exists())
        return true;
    if (!ownFile.isEmpty() && target.canonicalFilePath() == QFileInfo(ownFile).canonicalFilePath())
        return true;
    const QString text = QStringLiteral("The file already exists:\n") + fileName +
                         QStringLiteral("\nThis langpack was not opened from it or saved to it. "
                                        "Do you want to replace it?");
    return MessageBoxW(nullptr, text, QStringLiteral("Warning"), MB_YESNO | MB_ICONWARNING | MB_DEFBUTTON2) ==
           IDYES;
}

} // namespace

void TZvLngFrm::SaveBtnClick(QObject *)
{
    // Given by a key, Save leaves the input focus where it is: a translation still being
    // typed, an open in-place edit and an id still being edited are stored first, as a
    // click on the button stores them by taking the focus.
    SettleOpenEdits();
    if (IDed->Value() < 0) {
        MessageBoxW(nullptr, QStringLiteral("Please ender valid ID or use (R)andom button!!"),
                    QStringLiteral("Error!"), MB_OK | MB_ICONWARNING);
        IDed->setFocus();
        return;
    }
    // Refused before the dialog, so that nobody picks a file for a save that cannot be made.
    const QString refusal = LangpackRefusal(CheckedRecords(*this));
    if (!refusal.isEmpty()) {
        ShowRefusal(refusal);
        return;
    }

    const QString path = FiName->text();
    const qsizetype split = LastSeparator(path);
    SaveDialog->InitialDir = path.left(split + 1);
    SaveDialog->FileName = path.mid(split + 1);
    // No to replacing another file shows the dialog again, on the file chosen.
    do {
        if (!SaveDialog->Execute(this))
            return;
    } while (!MayReplace(SaveDialog->FileName, OwnFile));
    SaveLangpack(SaveDialog->FileName);
}

void TZvLngFrm::SaveLangpack(const QString &fileName)
{
    FiName->setText(fileName);
    const LangpackBuildResult built = BuildDocument(*this);
    if (!built.ok) {
        ShowRefusal(built.error);
        return;
    }
    SaveLangpackFile(fileName, built.bytes);
    OwnFile = fileName;
    MarkUnchanged();
    if (built.unshowableName || built.unshowableRows)
        ShowUnshowableNotice(built);
}
