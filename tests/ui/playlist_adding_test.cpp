// Adding songs to the active playlist as a user does it: the add dialogs of the open
// menu answered like a user (typing in the dialog), files dropped from a file manager,
// with the songs read on a worker and appended in one go.

#include "engine/file_seconds.h"
#include "support/audio_fixtures.h"
#include "support/files.h"
#include "support/temp_home.h"
#include "ui/playlist/playlist_view.h"
#include "playlist_room_window.h"

#include <QApplication>
#include <QDir>
#include <QDropEvent>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QMimeData>
#include <QTableView>
#include <QTest>
#include <QUrl>

#include <gtest/gtest.h>

using namespace sonelle;
using sonelle::testing::TempHome;
using sonelle::testing::writeBytes;

namespace {

const QString kSetting = QStringLiteral("Setting");
const QString kFolderPath = QStringLiteral("FolderPath");

struct AddingFixture : ::testing::Test, sonelle::testing::PlaylistRoomWindow {
    AddingFixture() : PlaylistRoomWindow(150, 600, 360)
    {
        makeRoom();
        room->setSettings(core.store.get());
        AddOptions options;
        options.import.supportedExtensions = QStringLiteral(".MP3.OGG.WAV.FLAC.");
        options.import.streamSeconds = engine::streamSecondsOf(*core.library);
        options.supportedPatterns = QStringLiteral("*.mp3;*.ogg;*.wav;*.flac");
        const QChar nul(u'\0');
        room->setAddOptions(options, u"所有已支援檔案 (*.mp3;*.ogg;*.wav;*.flac)"_qs + nul + u"*.mp3;*.ogg;*.wav;*.flac"_qs + nul);
    }

    PlaylistModel& songs() { return *playlists.Active(); }
    QStringList files()
    {
        QStringList list;
        for (int row = 0; row < songs().ListCount(); ++row)
            list << songs().Songs().File(row);
        return list;
    }
    bool waitForAdds() { return QTest::qWaitFor([this] { return room->addsPending() == 0; }, 30000); }

    // The add dialog that is up.
    QFileDialog* shownDialog()
    {
        QFileDialog* dialog = nullptr;
        (void)QTest::qWaitFor([&] {
            for (QWidget* widget : QApplication::topLevelWidgets()) {
                if (auto* found = qobject_cast<QFileDialog*>(widget); found && found->isVisible())
                    dialog = found;
            }
            return dialog != nullptr;
        }, 5000);
        return dialog;
    }
    // Answers the dialog as a user does: `typed` typed into its name field (or, with
    // `pasted`, pasted there at once), then Enter.
    void answer(QFileDialog* dialog, const QString& typed, bool pasted = false)
    {
        auto* edit = dialog->findChild<QLineEdit*>(QStringLiteral("fileNameEdit"));
        ASSERT_NE(edit, nullptr);
        edit->setFocus();
        edit->clear();
        if (pasted)
            edit->setText(typed);
        else
            QTest::keyClicks(edit, typed);
        QTest::keyClick(edit, Qt::Key_Return);
        (void)QTest::qWaitFor([&] { return !room->addDialogOpen(); }, 5000);
    }
    void dropUrls(const QList<QUrl>& urls)
    {
        QWidget* viewport = room->view().list().hwnd()->viewport();
        QMimeData data;
        data.setUrls(urls);
        const QPointF at(50, 50);
        QDragEnterEvent enter(at.toPoint(), Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &enter);
        EXPECT_TRUE(enter.isAccepted());
        QDropEvent drop(at, Qt::CopyAction, &data, Qt::LeftButton, Qt::NoModifier);
        QApplication::sendEvent(viewport, &drop);
    }
};

TEST_F(AddingFixture, TheFolderChooserAddsTheFolderInOrderOneDialogAtATime)
{
    TempHome home;
    ASSERT_TRUE(QDir().mkpath(home.file("Music/Sub")));
    for (const char* name : {"Music/b.mp3", "Music/A.mp3", "Music/Sub/c.ogg", "Music/cover.jpg"})
        ASSERT_TRUE(writeBytes(home.file(name), "x"));
    core.store->setValue(kSetting, kFolderPath, home.path());

    room->openMenuChoice(2);  // 加入資料夾
    QFileDialog* dialog = shownDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_TRUE(room->addDialogOpen());
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("請選擇資料夾："));
    EXPECT_EQ(dialog->labelText(QFileDialog::FileName), QStringLiteral("請選擇資料夾："));
    EXPECT_EQ(QDir(dialog->directory()).canonicalPath(), QDir(home.path()).canonicalPath());  // starts in FolderPath
    // Another add command while it is up does nothing.
    room->openMenuChoice(1);
    room->OpenPlaylistDialog();
    int dialogs = 0;
    for (QWidget* widget : QApplication::topLevelWidgets())
        dialogs += qobject_cast<QFileDialog*>(widget) && widget->isVisible() ? 1 : 0;
    EXPECT_EQ(dialogs, 1);

    answer(dialog, QStringLiteral("Music"));
    ASSERT_TRUE(waitForAdds());
    const QString f = QDir(home.file("Music")).canonicalPath() + u'/';
    QStringList got = files();
    for (QString& file : got)
        file = QFileInfo(file).canonicalFilePath();
    EXPECT_EQ(got, (QStringList{f + "A.mp3", f + "b.mp3", f + "Sub/c.ogg"}));
    EXPECT_EQ(songs().playing(), 0);  // none was marked
    EXPECT_EQ(room->view().list().ListCount(), 3);
    EXPECT_TRUE(core.store->value(kSetting, kFolderPath).endsWith(u'/'));
    EXPECT_EQ(QDir(core.store->value(kSetting, kFolderPath)).canonicalPath(), QDir(home.file("Music")).canonicalPath());
    EXPECT_FALSE(room->addDialogOpen());
}

TEST_F(AddingFixture, ChosenFilesAreAppendedAsChosenAndTheMarkStays)
{
    TempHome music;
    for (const char* name : {"a.mp3", "b.mp3"})
        ASSERT_TRUE(writeBytes(music.file(name), "x"));
    songs().AddFile(QStringLiteral("/old.mp3"), QStringLiteral("old"), {}, {}, {}, {}, 0, 1, 0, 0, 0, 0, 0);
    songs().AddFile(QStringLiteral("/old2.mp3"), QStringLiteral("old2"), {}, {}, {}, {}, 0, 1, 0, 0, 0, 0, 0);
    songs().setPlaying(1);
    core.store->setValue(kSetting, kFolderPath, music.path());

    room->openMenuChoice(1);  // 加入檔案
    QFileDialog* dialog = shownDialog();
    ASSERT_NE(dialog, nullptr);
    answer(dialog, QStringLiteral("\"a.mp3\" \"b.mp3\""), true);
    ASSERT_TRUE(waitForAdds());
    ASSERT_EQ(songs().ListCount(), 4);
    EXPECT_EQ(QFileInfo(songs().Songs().File(2)).fileName(), QStringLiteral("a.mp3"));
    EXPECT_EQ(QFileInfo(songs().Songs().File(3)).fileName(), QStringLiteral("b.mp3"));
    EXPECT_EQ(songs().Songs().Tag(2), 0);
    EXPECT_EQ(songs().playing(), 1);
    EXPECT_EQ(QDir(core.store->value(kSetting, kFolderPath)).canonicalPath(), QDir(music.path()).canonicalPath());

    // Cancelled: nothing changes.
    room->openMenuChoice(1);
    dialog = shownDialog();
    ASSERT_NE(dialog, nullptr);
    dialog->reject();
    EXPECT_FALSE(room->addDialogOpen());
    EXPECT_EQ(songs().ListCount(), 4);
}

// A CUE sheet chosen in the playlist dialog: its last track ends where the audio library
// finds the end of the FLAC file.
TEST_F(AddingFixture, AChosenCueSheetMeasuresItsAudioWithTheLibrary)
{
    TempHome music;
    ASSERT_TRUE(sonelle::testing::makeAudio(music.file("disc.flac"), "anullsrc=r=8000:cl=mono", {"-t", "30", "-c:a", "flac"}));
    ASSERT_TRUE(writeBytes(music.file("disc.cue"), "FILE \"disc.flac\" WAVE\r\nTRACK 01 AUDIO\r\nINDEX 01 00:00:00\r\n"
                                                   "TRACK 02 AUDIO\r\nINDEX 01 00:12:00\r\n"));
    core.store->setValue(kSetting, kFolderPath, music.path());
    room->openMenuChoice(4);  // 加入播放清單
    QFileDialog* dialog = shownDialog();
    ASSERT_NE(dialog, nullptr);
    answer(dialog, QStringLiteral("disc.cue"));
    ASSERT_TRUE(waitForAdds());
    ASSERT_EQ(songs().ListCount(), 2);
    EXPECT_EQ(songs().Songs().Length(1), 32);  // the measured 30 s, + 2
    EXPECT_EQ(songs().Songs().Time(1), 18);
    EXPECT_EQ(songs().TotalSeconds(), 12 + 18);
    EXPECT_EQ(songs().playing(), 0);
}

// A file manager's drop: a folder, a list and a text file add the folder's songs and the
// list's entries; paths that name no song are passed over without a word.
TEST_F(AddingFixture, DroppedFoldersAndListsGoThroughAddPaths)
{
    TempHome music;
    const QString f = music.path();
    ASSERT_TRUE(QDir().mkpath(music.file("Disc")));
    for (const char* name : {"Disc/2.mp3", "Disc/1.mp3", "x.mp3", "readme.txt"})
        ASSERT_TRUE(writeBytes(music.file(name), "x"));
    ASSERT_TRUE(writeBytes(music.file("list.m3u"), "x.mp3\r\nmissing.mp3\r\n"));
    ASSERT_TRUE(QFile::link(music.file("nothing"), music.file("broken.mp3")));

    dropUrls({QUrl::fromLocalFile(music.file("Disc")), QUrl::fromLocalFile(music.file("list.m3u")),
              QUrl::fromLocalFile(music.file("readme.txt")), QUrl::fromLocalFile(music.file("broken.mp3")),
              QUrl::fromLocalFile(music.file("gone.mp3")), QUrl(QStringLiteral("https://example.org/a.mp3"))});
    ASSERT_TRUE(waitForAdds());
    EXPECT_EQ(files(), (QStringList{f + "Disc/1.mp3", f + "Disc/2.mp3", f + "x.mp3"}));
    EXPECT_EQ(songs().playing(), 0);

    // Data without a file list is refused at the door.
    QMimeData text;
    text.setText(QStringLiteral("hello"));
    QDragEnterEvent enter(QPoint(50, 50), Qt::CopyAction, &text, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(room->view().list().hwnd()->viewport(), &enter);
    EXPECT_FALSE(enter.isAccepted());
}

}  // namespace
