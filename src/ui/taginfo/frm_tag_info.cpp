/*
 * Builds the tag editor dialog and moves tag fields between its boxes and the files. open() fills
 * a hidden list whose selected row is the current file; LoadMe reads that file on a worker and
 * showFields fills the boxes, while cmdSave_Click collects them again and writes on a worker.
 * Answers come back to the window's thread through runOnWorker, so the widgets and the flags
 * m_loadGeneration and m_saving are touched on that thread alone. The chosen write type is loaded
 * from the settings at the start and stored once at the end.
 */
#include "ui/taginfo/frm_tag_info.h"

#include "core/settings_store.h"
#include "core/window_placement.h"
#include "tags/genre_names.h"
#include "tags/tag_reader.h"
#include "ui/playlist/message_boxes.h"
#include "ui/playlist/song_menu.h"

#include <QFileInfo>
#include <QPointer>
#include <QThreadPool>
#include <QWidget>

#include <memory>

namespace sonelle {
namespace {

constexpr int kGenreBoxHeight = 22;  // pixels

constexpr int px(int twips) { return pixelsFromTwips(twips); }

const QString kSettingSection = QStringLiteral("Setting");
const QString kWriteTypeKey = QStringLiteral("TagWriteType");

// Runs `work` on the shared worker pool and hands its result to `done` on the window's
// thread, unless the window has gone by then.
template <typename Work, typename Done>
void runOnWorker(FrmTagInfo* window, Work work, Done done)
{
    // Lives on the window's thread until the answer has been delivered.
    auto* relay = new QObject;
    // The guard is tested only in the queued call, on the thread where the window is destroyed, so
    // the window cannot vanish between the test and done().
    QPointer<FrmTagInfo> guard(window);
    // The work runs on a pool thread and must not touch the window or its controls; it gets copies
    // of what it needs. Closing the window does not stop it, only its answer is dropped.
    QThreadPool::globalInstance()->start([relay, guard, work = std::move(work), done = std::move(done)]() mutable {
        auto result = work();
        QMetaObject::invokeMethod(
            relay,
            [relay, guard, done = std::move(done), result = std::move(result)]() mutable {
                if (guard)
                    done(std::move(result));
                // Released whether or not the window still exists; nothing else owns the relay.
                relay->deleteLater();
            },
            Qt::QueuedConnection);
    });
}

QWidget* hostBox(QWidget* parent, int left, int top, int width, int height)
{
    auto* host = new QWidget(parent);
    host->setGeometry(left, top, width, height);
    return host;
}

QWidget* twipsBox(QWidget* parent, int left, int top, int width, int height)
{
    return hostBox(parent, px(left), px(top), px(width), px(height));
}

// The three make functions set the host before Create, which builds the control in it.
void makeLabel(clsControl& label, QWidget* host, const QString& text)
{
    label.setTargetPictureBox(host);
    label.Create(clsControl::kLabel);
    label.setText(text);
}

void makeEdit(clsControl& edit, QWidget* host, const QString& name, bool multiline = false)
{
    edit.setTargetPictureBox(host);
    edit.setBorderStyle(3);
    edit.setMultilin(multiline);
    edit.Create(clsControl::kEdit);
    // The name goes on the widget itself, which hwnd() gives once Create has run.
    edit.hwnd()->setAccessibleName(name);
}

void makeButton(clsControl& button, QWidget* host, const QString& text)
{
    button.setTargetPictureBox(host);
    button.Create(clsControl::kButton);
    button.setText(text);
}

// The multi-line boxes hold LF line breaks; the tags carry CR LF.
QString editText(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

// Goes through LF first, so that a CR LF already in the text does not turn into CR CR LF:
// "a\r\nb\nc" becomes "a\nb\nc" and then "a\r\nb\r\nc".
QString tagText(QString text)
{
    return editText(std::move(text)).replace(u'\n', QStringLiteral("\r\n"));
}

}  // namespace

FrmTagInfo::FrmTagInfo(SettingsStore& settings, std::function<QStringList()> filesInPlay, QWidget* owner)
    : FixedDialog(owner),
      m_settings(settings),
      m_filesInPlay(std::move(filesInPlay))
{
    setObjectName(QStringLiteral("FrmTagInfo"));
    // The dialog deletes itself on closing, so it has to be created with new.
    setAttribute(Qt::WA_DeleteOnClose);
    // Both callbacks are defaults that can be replaced after construction; the places that call
    // them also accept an empty one.
    inform = [this](const QString& text) { showInformation(this, text); };
    showInFolder = [](const QString& file) { showFileInFolder(file); };
    Form_Load();
}

FrmTagInfo::~FrmTagInfo()
{
    // Gone with its owner (the player ending while the window is open): the choice is
    // kept all the same.
    Form_Unload();
}

// Creates all controls once, in an order that matters in places: sizes are read from hosts made
// earlier, and later siblings lie on top of earlier ones.
void FrmTagInfo::Form_Load()
{
    setWindowTitle(QStringLiteral("多媒體音樂資訊"));
    setAccessibleName(QStringLiteral("多媒體音樂資訊"));
    setDesignSize(kWidthTwips, kHeightTwips);
    const QSize inner = fixedClientSize();

    makeLabel(m_lblFile, twipsBox(this, 150, 75, 900, 240), QStringLiteral("檔案名稱："));
    makeEdit(m_txtFile, twipsBox(this, 150, 330, 7020, 330), QStringLiteral("檔案名稱"));
    m_txtFile.setEnabled(false);
    makeButton(m_cmdFolder, twipsBox(this, 7185, 330, 750, 330), QStringLiteral("瀏 覽"));
    connect(&m_cmdFolder, &clsControl::Click, this, &FrmTagInfo::cmdFolder_Click);

    // The tab strip takes the middle of the window; both panels lie on its page.
    QWidget* closeHost = twipsBox(this, 6900, 6345, 1050, 380);
    // Leaves 10 px on the left and right, starts below the file name box and ends above the row of
    // buttons, whose height is taken from the host of the close button.
    const QRect tab(10, m_txtFile.TargetPictureBox()->height() + 30, inner.width() - 20,
                    inner.height() - closeHost->height() - 65);
    m_picTab = hostBox(this, tab.left(), tab.top(), tab.width(), tab.height());
    m_tabs.setTargetPictureBox(m_picTab);
    m_tabs.Create();
    m_tabs.TabsAdd(0, QStringLiteral("標籤資訊"));
    m_tabs.TabsAdd(1, QStringLiteral("歌詞資訊"));
    m_tabs.hwnd()->setAccessibleName(QStringLiteral("資訊"));
    connect(&m_tabs, &clsTabStrip::Click, this, &FrmTagInfo::TabStrip_Click);
    // Insets the panel by 2 px on the left and 23 px at the top, below the tabs; the reduced size
    // leaves 3 px on the right (5 - 2) and 4 px at the bottom (27 - 23).
    const QRect panel(tab.left() + 2, tab.top() + 23, tab.width() - 5, tab.height() - 27);
    // The panels are children of the dialog, not of the tab strip's host. They have to be created
    // after that host to lie above it.
    m_picID3 = hostBox(this, panel.left(), panel.top(), panel.width(), panel.height());
    m_picID3->setObjectName(QStringLiteral("PicID3"));
    m_picID3->setAccessibleName(QStringLiteral("標籤資訊"));
    m_picLyrics = hostBox(this, panel.left(), panel.top(), panel.width(), panel.height());
    m_picLyrics->setObjectName(QStringLiteral("picLyrics"));
    m_picLyrics->setAccessibleName(QStringLiteral("歌詞資訊"));
    makeEdit(m_txtLyrics, hostBox(m_picLyrics, 0, 0, panel.width(), panel.height()), QStringLiteral("歌詞"), true);
    buildTagPanel();
    // Both panels cover the same rectangle, so only one may be visible; the dialog starts with the
    // tags.
    m_picLyrics->hide();

    makeButton(m_cmdPrev, twipsBox(this, 150, 6330, 1050, 380), QStringLiteral("上一首"));
    makeButton(m_cmdNext, twipsBox(this, 1215, 6330, 1050, 380), QStringLiteral("下一首"));
    // Both stay off until open() knows how many files there are.
    m_cmdPrev.setEnabled(false);
    m_cmdNext.setEnabled(false);
    connect(&m_cmdPrev, &clsControl::Click, this, &FrmTagInfo::cmdPrev_Click);
    connect(&m_cmdNext, &clsControl::Click, this, &FrmTagInfo::cmdNext_Click);

    makeLabel(m_lblWriteType, twipsBox(this, 2370, 6405, 960, 240), QStringLiteral("寫入類型："));
    m_cboWriteType.setTargetPictureBox(twipsBox(this, 3345, 6360, 2340, 330));
    m_cboWriteType.Create(clsControl::kComboList);
    m_cboWriteType.hwnd()->setAccessibleName(QStringLiteral("寫入類型"));
    for (const QString& name : TagWriteTypeNames())
        m_cboWriteType.AddItem(name);
    // The setting holds the row number of the type. If it leaves no row selected, the index is
    // below 0 and the first type is taken.
    m_cboWriteType.setListIndex(m_settings.number(kSettingSection, kWriteTypeKey));
    if (m_cboWriteType.ListIndex() < 0)
        m_cboWriteType.setListIndex(0);

    makeButton(m_cmdSave, twipsBox(this, 5835, 6345, 1050, 380), QStringLiteral("儲 存"));
    connect(&m_cmdSave, &clsControl::Click, this, &FrmTagInfo::cmdSave_Click);
    makeButton(m_cmdClose, closeHost, QStringLiteral("關 閉"));
    // The button takes the same way out as Escape, so the write type is stored there too.
    connect(&m_cmdClose, &clsControl::Click, this, &FrmTagInfo::reject);

    // The files to edit, one a row; the selected row is the current file. Not shown.
    QWidget* listHost = hostBox(this, 0, 0, 10, 10);
    m_list.setTargetPictureBox(listHost);
    m_list.Create(clsControl::kListSingle);
    listHost->hide();
    nameHostBoxes();
}

// Each caption stands 255 twips above its box: the title's label is at 105 and its edit box at
// 360. The coordinates are relative to m_picID3, which therefore has to exist already.
void FrmTagInfo::buildTagPanel()
{
    const auto add = [this](const char* caption, clsControl& edit, int left, int top, int width, int height,
                            bool multiline = false) {
        // Nothing refers to these labels later, so they have no member; the dialog is their parent
        // and deletes them.
        auto* label = new clsControl(this);
        makeLabel(*label, twipsBox(m_picID3, left, top, 900, 240), QString::fromUtf8(caption));
        QString name = QString::fromUtf8(caption);
        // The caption also serves as the accessible name, so "標題：" becomes "標題". A caption passed
        // to add has to end in exactly one such character.
        name.chop(1);  // without the colon
        makeEdit(edit, twipsBox(m_picID3, left, top + 255, width, height), name, multiline);
    };
    add("標題：", m_txtTitle, 195, 105, 4300, 330);
    add("演出者：", m_txtArtist, 195, 825, 4300, 330);
    add("專輯：", m_txtAlbum, 195, 1545, 4300, 330);
    add("專輯歌手：", m_txtAlbumArtist, 195, 2265, 7320, 330);
    add("註解：", m_txtComment, 195, 3000, 7320, 1740, true);
    add("音軌編號：", m_txtTrack, 4770, 105, 2700, 330);
    add("年份：", m_txtYear, 4770, 1545, 2700, 330);

    auto* genreLabel = new clsControl(this);
    makeLabel(*genreLabel, twipsBox(m_picID3, 4770, 825, 900, 240), QStringLiteral("曲風："));
    // Placed by hostBox because the height is already in pixels while the other values are twips;
    // 1080 is the label's 825 plus the usual 255.
    m_cboGenre.setTargetPictureBox(hostBox(m_picID3, px(4770), px(1080), px(2700), kGenreBoxHeight));
    m_cboGenre.Create(clsControl::kComboEdit);
    m_cboGenre.hwnd()->setAccessibleName(QStringLiteral("曲風"));
    for (const QString& name : GenreNames())
        m_cboGenre.AddItem(name);
    m_cboGenre.setListIndex(0);
}

// Finds the control that shows a given field by comparing member pointers. Lyrics has no test of
// its own and is the final return, so a field added to TagFields needs a branch here or it would
// be answered with the lyrics box.
clsControl& FrmTagInfo::box(QString TagFields::*field)
{
    if (field == &TagFields::Title)
        return m_txtTitle;
    if (field == &TagFields::Artist)
        return m_txtArtist;
    if (field == &TagFields::Album)
        return m_txtAlbum;
    if (field == &TagFields::AlbumArtist)
        return m_txtAlbumArtist;
    if (field == &TagFields::Year)
        return m_txtYear;
    if (field == &TagFields::Comment)
        return m_txtComment;
    if (field == &TagFields::Track)
        return m_txtTrack;
    if (field == &TagFields::Genre)
        return m_cboGenre;
    return m_txtLyrics;
}

// Returns false without loading or showing anything when there are no files. Otherwise the first
// file becomes the current one, and Next is enabled from two files on.
bool FrmTagInfo::open(const QStringList& files)
{
    m_list.Clear();
    for (const QString& file : files)
        m_list.AddItem(file);
    if (m_list.ListCount() == 0)
        return false;
    m_list.setListIndex(0);
    m_cmdNext.setEnabled(m_list.ListCount() >= 2);
    LoadMe();
    showModalCentred();
    return true;
}

// Empty while no row is selected; the callers that act on the file test for that.
QString FrmTagInfo::currentFile() const
{
    const int row = m_list.ListIndex();
    return row >= 0 ? m_list.List(row) : QString();
}

// The file name and the enabled states change at once, the tag fields only when the worker has
// read them.
void FrmTagInfo::LoadMe()
{
    const QString file = currentFile();
    m_txtFile.setText(file);
    enableByExtension(file);
    // Reads on the pool may finish in any order. If the first file is read as generation 1 and the
    // user steps on, the counter is 2 when that answer arrives; 1 differs from 2 and the fields
    // are dropped.
    const int generation = ++m_loadGeneration;
    runOnWorker(
        this, [file] { return ReadTagFields(file); },
        [this, generation](TagFields fields) {
            // A step to another file meanwhile makes this answer stale.
            if (generation != m_loadGeneration)
                return;
            showFields(fields);
            emit loaded();
        });
}

void FrmTagInfo::showFields(const TagFields& fields)
{
    m_txtTitle.setText(fields.Title);
    m_txtArtist.setText(fields.Artist);
    m_txtAlbum.setText(fields.Album);
    m_txtAlbumArtist.setText(fields.AlbumArtist);
    m_txtYear.setText(fields.Year);
    m_cboGenre.setText(fields.Genre);
    m_txtTrack.setText(fields.Track);
    // Comment and lyrics are the multi-line fields, so only they need their line breaks converted;
    // fieldsFromBoxes converts them back.
    m_txtComment.setText(editText(fields.Comment));
    m_txtLyrics.setText(editText(fields.Lyrics));
}

void FrmTagInfo::enableByExtension(const QString& file)
{
    // MP1, MP2, MP3, TTA choose their write type; APE, MPC, WV, OFR, TAK, SPX always get
    // APEv2; any other type cannot be saved.
    const TagTargets targets = tagTargetsFor(file, kWriteId3v23);
    // The targets were asked for with ID3v2.3 as the write type, so an ID3 version in the answer
    // means that the choice has an effect for this file.
    const bool choosable = targets.id3Version != 0;
    m_lblWriteType.setEnabled(choosable);
    m_cboWriteType.setEnabled(choosable);
    // Stepping to another file during a save also comes through here, and m_saving keeps the
    // button off until that save has ended.
    m_cmdSave.setEnabled(targets.writes() && !m_saving);
}

// The counterpart of showFields: a field added to one has to be added to the other, or saving
// would pass it on empty.
TagFields FrmTagInfo::fieldsFromBoxes() const
{
    TagFields fields;
    fields.Title = m_txtTitle.text();
    fields.Artist = m_txtArtist.text();
    fields.Album = m_txtAlbum.text();
    fields.AlbumArtist = m_txtAlbumArtist.text();
    fields.Year = m_txtYear.text();
    fields.Comment = tagText(m_txtComment.text());
    fields.Track = m_txtTrack.text();
    fields.Genre = m_cboGenre.text();
    fields.Lyrics = tagText(m_txtLyrics.text());
    return fields;
}

// With three files, stepping from row 1 to row 2 reaches 3 - 1 and turns Next off. Any step
// forward leaves a file behind it, so Previous is turned on without a test.
void FrmTagInfo::cmdNext_Click()
{
    const int row = m_list.ListIndex() + 1;
    if (row >= m_list.ListCount())
        return;
    m_list.setListIndex(row);
    if (row == m_list.ListCount() - 1)
        m_cmdNext.setEnabled(false);
    LoadMe();
    m_cmdPrev.setEnabled(true);
}

// Mirrors cmdNext_Click: row 0 turns Previous off, and Next is turned on because the row just left
// follows.
void FrmTagInfo::cmdPrev_Click()
{
    const int row = m_list.ListIndex() - 1;
    if (row < 0)
        return;
    m_list.setListIndex(row);
    if (row == 0)
        m_cmdPrev.setEnabled(false);
    LoadMe();
    m_cmdNext.setEnabled(true);
}

// Runs one save at a time. File, fields, write type and the files in play are all copied here on
// the window's thread, so stepping on or typing during the write does not change what is written.
void FrmTagInfo::cmdSave_Click()
{
    const QString file = currentFile();
    if (file.isEmpty() || m_saving)
        return;
    m_saving = true;
    m_cmdSave.setEnabled(false);
    const TagFields fields = fieldsFromBoxes();
    const int writeType = m_cboWriteType.ListIndex();
    // Asked for at the moment of saving, since the files in play change while the dialog is open;
    // without a callback the list is empty.
    const QStringList inPlay = m_filesInPlay ? m_filesInPlay() : QStringList();
    runOnWorker(
        this, [file, fields, writeType, inPlay] { return SaveTags(file, fields, writeType, inPlay); },
        [this](TagSaveResult result) {
            // Cleared before enableByExtension, which reads it. The button is then set for the
            // file now selected, which may not be the one just saved.
            m_saving = false;
            enableByExtension(currentFile());
            // Only a failure brings up a message; saveEnded follows in both cases. If the dialog
            // was closed meanwhile, neither happens.
            if (!result.ok() && inform)
                inform(result.message);
            emit saveEnded(result);
        });
}

void FrmTagInfo::cmdFolder_Click()
{
    const QString file = currentFile();
    // The file may have been moved or deleted since the list was filled, so it is checked at each
    // click.
    if (!file.isEmpty() && QFileInfo(file).isFile() && showInFolder)
        showInFolder(file);
}

void FrmTagInfo::TabStrip_Click()
{
    // SelectedItem counts from 1, unlike the positions given to TabsAdd: the tags tab was added at
    // 0 and is item 1 here.
    const bool tags = m_tabs.SelectedItem() == 1;
    m_picID3->setVisible(tags);
    m_picLyrics->setVisible(!tags);
}

// Reached from reject() and again from the destructor; the flag lets only the first call write. It
// reads the combo box, so it has to run while the controls still exist.
void FrmTagInfo::Form_Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    m_settings.setValue(kSettingSection, kWriteTypeKey, m_cboWriteType.ListIndex());
}

void FrmTagInfo::reject()
{
    // "關 閉", Escape and a close box of the desktop all end here; the dialog then
    // deletes itself.
    if (!m_unloaded) {
        // The setting is written before closed() is emitted, so a receiver already finds the new
        // value. A second reject() emits nothing, and neither does destruction together with the
        // owner, which goes straight to Form_Unload.
        Form_Unload();
        emit closed();
    }
    QDialog::reject();
}

}  // namespace sonelle
