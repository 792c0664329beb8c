// The tag editor as a user meets it: opened from the song menu, stepped through its files,
// typed into and saved; what it saved is read back by the companion and by mutagen.

#include "core/embedded_defaults.h"
#include "core/settings_store.h"
#include "playlist/playlist_model.h"
#include "support/files.h"
#include "support/run_program.h"
#include "support/temp_home.h"
#include "tags/tag_fixtures.h"
#include "tags/tag_writer.h"
#include "ui/playlist/song_menu.h"
#include "ui/taginfo/frm_tag_info.h"
#include "menu_input.h"
#include "text_input.h"

#include <gtest/gtest.h>

#include <QComboBox>
#include <QDir>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QSignalSpy>
#include <QTabBar>
#include <QTest>

#include <csignal>
#include <sys/stat.h>
#include <sys/resource.h>

using namespace sonelle;
using sonelle::testing::TempHome;

namespace {

}  // namespace

namespace sonelle {
// Readable fields in failure messages.
inline void PrintTo(const TagFields& f, std::ostream* out)
{
    *out << QStringList{f.Title, f.Artist, f.Album, f.AlbumArtist, f.Year, f.Comment, f.Track, f.Genre, f.Lyrics}
                .join(QStringLiteral(" | "))
                .toStdString();
}
}  // namespace sonelle

namespace {

class TagEditor : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(m_written); }
    void TearDown() override
    {
        for (const QPointer<FrmTagInfo>& window : m_windows)
            delete window.data();
    }

    // An audio file made by ffmpeg with the given encoder options.
    QString audio(const QString& name, const QStringList& options, double seconds = 1.0)
    {
        const QString path = m_home.file(name);
        EXPECT_TRUE(sonelle::testing::makeAudio(path, options, seconds)) << name.toStdString();
        return path;
    }

    // Opens the editor on the files as the song menu would, and waits for the first file.
    FrmTagInfo* open(const QStringList& files)
    {
        auto* window = new FrmTagInfo(m_store, [this] { return m_inPlay; });
        m_windows << window;
        window->inform = [this](const QString& text) { m_messages << text; };
        window->showInFolder = [this](const QString& file) { m_shownInFolder << file; };
        QSignalSpy loaded(window, &FrmTagInfo::loaded);
        EXPECT_TRUE(window->open(files));
        EXPECT_TRUE(loaded.wait(10000));
        return window;
    }

    static QPushButton* button(clsControl& control) { return qobject_cast<QPushButton*>(control.hwnd()); }

    static void step(FrmTagInfo* window, clsControl& control)
    {
        QSignalSpy loaded(window, &FrmTagInfo::loaded);
        QTest::mouseClick(button(control), Qt::LeftButton);
        EXPECT_TRUE(loaded.wait(10000));
    }

    static TagSaveResult save(FrmTagInfo* window)
    {
        QSignalSpy ended(window, &FrmTagInfo::saveEnded);
        QTest::mouseClick(button(window->cmdSave()), Qt::LeftButton);
        EXPECT_TRUE(ended.wait(20000));
        return ended.isEmpty() ? TagSaveResult{} : ended.first().first().value<TagSaveResult>();
    }

    // Types into a box as a user does: select all, then the keys.
    static void type(clsControl& box, const QString& text)
    {
        QWidget* widget = box.hwnd();
        if (auto* combo = qobject_cast<QComboBox*>(widget))
            widget = combo->lineEdit();
        widget->setFocus();
        QTest::keyClick(widget, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(widget, Qt::Key_Delete);
        sonelle::testing::typeText(widget, QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")));
    }

    QJsonObject toolRead(const QString& path)
    {
        const auto run = sonelle::testing::runTool({"tags", "read", path, "--json"});
        EXPECT_EQ(run.status, 0) << run.err.toStdString();
        return QJsonDocument::fromJson(run.out.toUtf8()).object();
    }

    TempHome m_home;
    QString m_settingsFile = m_home.file("Setting.ini");
    bool m_written = WriteResourceFile(QLatin1String(kSettingsResource), m_settingsFile);
    SettingsStore m_store{m_settingsFile};
    QStringList m_inPlay;
    QStringList m_messages;
    QStringList m_shownInFolder;
    QList<QPointer<FrmTagInfo>> m_windows;
};

TEST_F(TagEditor, TheSongMenuListsWholeFilesAndTheStepButtonsFollowTheRow)
{
    const QString a = audio("a.mp3", {"-metadata", "title=First", "-c:a", "libmp3lame"});
    const QString b = audio("b.mp3", {"-metadata", "title=Second", "-c:a", "libmp3lame"});
    PlaylistModel songs;
    songs.AddFile(a, "A", "", "", "", "", 1, 1, 0, 0, 0, 0, 0);
    songs.AddFile(a, "A part", "", "", "", "", 1, 1, 0, 1, 10, 20, 0);  // a CUE segment
    songs.AddFile(b, "B", "", "", "", "", 1, 1, 0, 0, 0, 0, 0);
    songs.SetSelectList(true);
    QStringList files;
    QWidget owner;
    sonelle::testing::answerMenu(QStringLiteral("多媒體資訊"));
    ShowSongMenu(&owner, songs, {.showTagInfo = [&](const QStringList& chosen) { files = chosen; }, .showInFolder = {}});
    ASSERT_EQ(files, (QStringList{a, b}));

    FrmTagInfo* window = open(files);
    EXPECT_EQ(window->windowTitle(), QStringLiteral("多媒體音樂資訊"));
    EXPECT_EQ(window->size(), QSize(540, 454));
    EXPECT_EQ(window->windowModality(), Qt::ApplicationModal);
    EXPECT_EQ(window->fileBox().text(), a);
    EXPECT_FALSE(window->fileBox().hwnd()->isEnabled());
    EXPECT_EQ(window->box(&TagFields::Title).text(), "First");
    EXPECT_TRUE(window->cmdNext().hwnd()->isEnabled());
    EXPECT_FALSE(window->cmdPrev().hwnd()->isEnabled());

    step(window, window->cmdNext());
    EXPECT_EQ(window->fileBox().text(), b);
    EXPECT_EQ(window->box(&TagFields::Title).text(), "Second");
    EXPECT_FALSE(window->cmdNext().hwnd()->isEnabled());
    EXPECT_TRUE(window->cmdPrev().hwnd()->isEnabled());
    // Unsaved typing is dropped when stepping away.
    type(window->box(&TagFields::Title), "Changed");
    step(window, window->cmdPrev());
    EXPECT_EQ(window->box(&TagFields::Title).text(), "First");
    EXPECT_FALSE(window->cmdPrev().hwnd()->isEnabled());
    EXPECT_TRUE(window->cmdNext().hwnd()->isEnabled());

    // The second tab shows the lyrics instead of the tags.
    QTabBar* tabs = window->tabs().hwnd();
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(1).center());
    EXPECT_FALSE(window->PicID3()->isVisible());
    EXPECT_TRUE(window->lyricsPanel()->isVisible());

    // Enter in a field presses no button: no implicit default.
    QTest::mouseClick(tabs, Qt::LeftButton, {}, tabs->tabRect(0).center());
    QWidget* title = window->box(&TagFields::Title).hwnd();
    title->setFocus();
    QTest::keyClick(title, Qt::Key_Return);
    QTest::keyClick(title, Qt::Key_Enter);
    EXPECT_TRUE(m_shownInFolder.isEmpty());
    EXPECT_TRUE(window->isVisible());
    for (QPushButton* push : window->findChildren<QPushButton*>())
        EXPECT_FALSE(push->autoDefault() || push->isDefault()) << push->text().toStdString();

    // "瀏 覽" shows the current file in its folder.
    QTest::mouseClick(button(window->cmdFolder()), Qt::LeftButton);
    EXPECT_EQ(m_shownInFolder, QStringList{a});
}

TEST_F(TagEditor, OneFileAndTypesThatCannotBeSaved)
{
    const QString ogg = audio("c.ogg", {"-metadata", "title=Vorbis title", "-metadata", "artist=Someone",
                                        "-c:a", "libvorbis"});
    FrmTagInfo* window = open({ogg});
    EXPECT_FALSE(window->cmdNext().hwnd()->isEnabled());
    EXPECT_FALSE(window->cmdPrev().hwnd()->isEnabled());
    EXPECT_EQ(window->box(&TagFields::Title).text(), "Vorbis title");
    EXPECT_EQ(window->box(&TagFields::Artist).text(), "Someone");
    EXPECT_FALSE(window->cmdSave().hwnd()->isEnabled());
    EXPECT_FALSE(window->writeType().hwnd()->isEnabled());
    EXPECT_FALSE(window->lblWriteType().hwnd()->isEnabled());
    // The genre box offers the 148 names, the first chosen until a file says otherwise.
    auto* genre = qobject_cast<QComboBox*>(window->genre().hwnd());
    ASSERT_NE(genre, nullptr);
    EXPECT_EQ(genre->count(), 148);
    EXPECT_EQ(genre->itemText(0), "Blues");
    EXPECT_TRUE(genre->isEditable());
}

TEST_F(TagEditor, WavPackSavesApeWithoutAChoiceAndTheWriteTypeIsRemembered)
{
    const QString wv = audio("d.wv", {"-ac", "2", "-c:a", "wavpack"});
    FrmTagInfo* window = open({wv});
    EXPECT_FALSE(window->writeType().hwnd()->isEnabled());
    EXPECT_TRUE(window->cmdSave().hwnd()->isEnabled());
    type(window->box(&TagFields::Title), QStringLiteral("包裝 Pack"));
    type(window->box(&TagFields::Year), "1999");
    const TagSaveResult result = save(window);
    EXPECT_EQ(result.status, TagSaveResult::Saved) << result.message.toStdString();
    const QJsonObject tags = sonelle::testing::mutagenTags(wv);
    EXPECT_FALSE(tags.contains("id3"));
    EXPECT_EQ(tags["ape"].toObject()["Title"].toString(), QStringLiteral("包裝 Pack"));
    EXPECT_EQ(tags["ape"].toObject()["Year"].toString(), "1999");
    EXPECT_EQ(toolRead(wv)["Title"].toString(), QStringLiteral("包裝 Pack"));

    // An MP3 chooses; "ID3v2.4" chosen and the window closed is the next choice.
    const QString mp3 = audio("e.mp3", {"-c:a", "libmp3lame"});
    FrmTagInfo* second = open({mp3});
    auto* types = qobject_cast<QComboBox*>(second->writeType().hwnd());
    EXPECT_TRUE(types->isEnabled());
    EXPECT_EQ(types->currentText(), "APEv2");  // the stored default
    EXPECT_EQ(types->count(), 5);
    types->setFocus();
    QTest::keyClick(types, Qt::Key_Up);
    ASSERT_EQ(types->currentText(), "ID3v2.4");
    QSignalSpy closed(second, &FrmTagInfo::closed);
    QTest::mouseClick(button(second->cmdClose()), Qt::LeftButton);
    EXPECT_EQ(closed.size(), 1);
    QTRY_VERIFY(m_windows.last().isNull());  // the window went
    EXPECT_EQ(m_store.value("Setting", "TagWriteType"), "1");
    FrmTagInfo* third = open({mp3});
    EXPECT_EQ(qobject_cast<QComboBox*>(third->writeType().hwnd())->currentText(), "ID3v2.4");

    // A window that goes with its owner, without being closed, keeps the choice too.
    auto* types3 = qobject_cast<QComboBox*>(third->writeType().hwnd());
    types3->setFocus();
    QTest::keyClick(types3, Qt::Key_Down);
    ASSERT_EQ(types3->currentText(), "APEv2");
    delete third;
    EXPECT_EQ(m_store.value("Setting", "TagWriteType"), "2");
}

TEST_F(TagEditor, TypedFieldsAndAFreeGenreReadBackTheSame)
{
    const QString mp3 = audio("f.mp3", {"-c:a", "libmp3lame", "-id3v2_version", "0"});
    const QByteArray audioBefore = sonelle::testing::audioBytes(mp3);
    m_store.setValue("Setting", "TagWriteType", 0);
    FrmTagInfo* window = open({mp3});
    const TagFields typed = [] {
        TagFields fields = sonelle::testing::richFields();
        fields.Genre = QStringLiteral("我的曲風 Own");
        fields.Title = QStringLiteral("夜曲 Café");
        fields.Artist = QStringLiteral("周杰倫 & Beyoncé");
        return fields;
    }();
    for (QString TagFields::*field : {&TagFields::Title, &TagFields::Artist, &TagFields::Album,
                                      &TagFields::AlbumArtist, &TagFields::Year, &TagFields::Comment,
                                      &TagFields::Track, &TagFields::Genre, &TagFields::Lyrics})
        type(window->box(field), typed.*field);
    ASSERT_EQ(window->fieldsFromBoxes(), typed);
    const TagSaveResult result = save(window);
    ASSERT_EQ(result.status, TagSaveResult::Saved) << result.message.toStdString();
    EXPECT_TRUE(m_messages.isEmpty());
    EXPECT_EQ(window->fieldsFromBoxes(), typed);

    const QJsonObject read = toolRead(mp3);
    EXPECT_EQ(read["Title"].toString(), typed.Title);
    EXPECT_EQ(read["Artist"].toString(), typed.Artist);
    EXPECT_EQ(read["Album"].toString(), typed.Album);
    EXPECT_EQ(read["AlbumArtist"].toString(), typed.AlbumArtist);
    EXPECT_EQ(read["Year"].toString(), typed.Year);
    EXPECT_EQ(read["Track"].toString(), typed.Track);
    EXPECT_EQ(read["Genre"].toString(), typed.Genre);
    EXPECT_EQ(read["Comment"].toString(), typed.Comment);
    EXPECT_EQ(read["Lyrics"].toString(), typed.Lyrics);
    const QJsonObject id3 = sonelle::testing::mutagenTags(mp3)["id3"].toObject();
    EXPECT_EQ(id3["version"].toInt(), 3);
    EXPECT_EQ(id3["TIT2"].toString(), typed.Title);
    EXPECT_EQ(id3["TCON"].toString(), typed.Genre);
    EXPECT_EQ(id3["TPE2"].toString(), typed.AlbumArtist);
    EXPECT_EQ(sonelle::testing::audioBytes(mp3), audioBefore);

    // Opened again, the editor shows what was saved.
    FrmTagInfo* again = open({mp3});
    EXPECT_EQ(again->fieldsFromBoxes(), typed);
}

TEST_F(TagEditor, FilesThatCannotBeWrittenNowKeepTheirBytesAndTheBoxes)
{
    const QString mp3 = audio("g.mp3", {"-c:a", "libmp3lame", "-b:a", "192k"}, 10);
    const QByteArray before = sonelle::testing::readBytes(mp3);
    ASSERT_GT(before.size(), 100 * 1024);
    FrmTagInfo* window = open({mp3});
    type(window->box(&TagFields::Title), "Kept");

    // The file that plays.
    m_inPlay = {mp3};
    TagSaveResult result = save(window);
    EXPECT_EQ(result.status, TagSaveResult::InUse);
    ASSERT_EQ(m_messages, QStringList{QString::fromUtf8(kFileInUseMessage)});
    EXPECT_EQ(window->box(&TagFields::Title).text(), "Kept");
    EXPECT_EQ(sonelle::testing::readBytes(mp3), before);
    EXPECT_TRUE(window->cmdSave().hwnd()->isEnabled());
    m_inPlay.clear();

    // A full disk half-way through the copy (the file size limit stands in for it).
    m_messages.clear();
    struct rlimit old{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
    const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old;
    small.rlim_cur = 50 * 1024;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    result = save(window);
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_EQ(result.status, TagSaveResult::Failed);
    ASSERT_EQ(m_messages.size(), 1);
    EXPECT_TRUE(m_messages[0].startsWith(QStringLiteral("無法儲存標籤："))) << m_messages[0].toStdString();
    EXPECT_EQ(sonelle::testing::readBytes(mp3), before);
    EXPECT_EQ(window->box(&TagFields::Title).text(), "Kept");
    EXPECT_EQ(QDir(m_home.path()).entryList({"*.mp3", ".*.mp3*"}, QDir::Files | QDir::Hidden), QStringList{"g.mp3"});

    // A read-only file (rights that ignore file permissions cannot see one).
    m_messages.clear();
    ASSERT_EQ(::chmod(QFile::encodeName(mp3).constData(), 0444), 0);
    if (!QFile(mp3).open(QIODevice::WriteOnly | QIODevice::Append)) {
        result = save(window);
        EXPECT_FALSE(result.ok());
        EXPECT_EQ(m_messages.size(), 1);
        EXPECT_EQ(sonelle::testing::readBytes(mp3), before);
    }

    // A file gone since the menu listed it: empty boxes, nothing made by saving.
    m_messages.clear();
    const QString gone = m_home.file("gone.mp3");
    FrmTagInfo* vanished = open({gone});
    EXPECT_EQ(vanished->fieldsFromBoxes().Title, QString());
    type(vanished->box(&TagFields::Title), "x");
    result = save(vanished);
    EXPECT_FALSE(result.ok());
    EXPECT_EQ(m_messages.size(), 1);
    EXPECT_FALSE(QFile::exists(gone));
    QTest::mouseClick(button(vanished->cmdFolder()), Qt::LeftButton);
    EXPECT_TRUE(m_shownInFolder.isEmpty());
}

}  // namespace
