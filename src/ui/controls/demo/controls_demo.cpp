// controls-demo: a window hosting one of each control of the window control layer, with
// Chinese texts. `controls-demo --screenshot FILE` saves a picture of the window once it
// is drawn and quits.

#include "ui/controls/cls_control.h"
#include "ui/controls/cls_list_view.h"
#include "ui/controls/cls_notify_icon.h"
#include "ui/controls/cls_popup_menu.h"
#include "ui/controls/cls_splitter.h"
#include "ui/controls/cls_tab_strip.h"
#include "ui/controls/cls_timer.h"
#include "ui/controls/cls_toolbar.h"
#include "ui/controls/cls_track_bar.h"
#include "ui/controls/control_support.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QLabel>
#include <QPainter>
#include <QPolygon>
#include <QSystemTrayIcon>
#include <QTimer>

using namespace sonelle;

namespace {

// A strip of five 22 x 22 toolbar pictures on white (the mask colour): play, pause,
// stop, previous, next.
QImage toolbarStrip()
{
    // Picture n occupies the cell starting at x = 22 * n, so the 22, 44, 66 and 88 in the drawing
    // calls are cell origins and the second number is the offset inside the cell. A shape must
    // stay within its 22 pixels, or it would show up in the neighbouring picture.
    QImage strip(5 * 22, 22, QImage::Format_RGB32);
    // A new QImage has undefined contents, so the background has to be filled before drawing.
    strip.fill(Qt::white);
    QPainter painter(&strip);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(QColor(0x2B, 0x6C, 0xB0));
    painter.drawPolygon(QPolygon({QPoint(6, 4), QPoint(18, 11), QPoint(6, 18)}));
    painter.drawRect(22 + 5, 4, 4, 14);
    painter.drawRect(22 + 13, 4, 4, 14);
    painter.drawRect(44 + 5, 5, 12, 12);
    painter.drawPolygon(QPolygon({QPoint(66 + 17, 4), QPoint(66 + 7, 11), QPoint(66 + 17, 18)}));
    painter.drawRect(66 + 4, 4, 3, 14);
    painter.drawPolygon(QPolygon({QPoint(88 + 5, 4), QPoint(88 + 15, 11), QPoint(88 + 5, 18)}));
    painter.drawRect(88 + 15, 4, 3, 14);
    return strip;
}

QWidget* box(QWidget* parent, QRect geometry)
{
    // The parent owns the host and deletes it. No layout is involved, so the geometry stays as
    // given when the window is resized.
    auto* host = new QWidget(parent);
    host->setGeometry(geometry);
    return host;
}

QLabel* caption(QWidget* parent, const QString& text, QRect geometry)
{
    auto* label = new QLabel(text, parent);
    label->setFont(controlFont(9));
    label->setGeometry(geometry);
    return label;
}

}  // namespace

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QApplication::setFont(controlFont(9));
    QCommandLineParser parser;
    parser.addHelpOption();
    QCommandLineOption screenshot(QStringLiteral("screenshot"), QStringLiteral("Save the window to FILE and quit."),
                                  QStringLiteral("FILE"));
    parser.addOption(screenshot);
    // This ends the program itself for --help or an unknown option, before any window is made.
    parser.process(app);

    // The window is declared before the controls, so on return they are destroyed first, while
    // their host widgets still exist.
    QWidget window;
    window.setWindowTitle(QStringLiteral("controls-demo"));
    window.resize(760, 520);
    QPixmap iconPicture(16, 16);
    iconPicture.fill(QColor(0x2B, 0x6C, 0xB0));
    window.setWindowIcon(QIcon(iconPicture));
    auto* status = caption(&window, QStringLiteral("狀態：就緒"), QRect(8, 494, 500, 20));
    // The label pointer is captured by value; the handlers below hold this lambda by reference,
    // which works because it lives until main returns.
    auto say = [status](const QString& text) { status->setText(QStringLiteral("狀態：") + text); };

    // Toolbar row: toolbar, position slider, volume slider.
    clsToolbar toolbar;
    toolbar.setTargetPictureBox(box(&window, QRect(0, 0, 170, 28)));
    // The order matters: Create needs the host, AddBitmap needs the image list made by Create, and
    // AddButton takes its icon from the pictures loaded by then.
    toolbar.Create(22);
    toolbar.AddBitmap(toolbarStrip(), Qt::white);
    const QStringList tips = {QStringLiteral("播放"), QStringLiteral("暫停"), QStringLiteral("停止"),
                              QStringLiteral("上一首"), QStringLiteral("下一首")};
    toolbar.AddButton(tips[0], 0);
    // The separator takes number 2, so the second picture belongs to button 3 and the last one to
    // button 6; image indexes and button numbers do not run in step.
    toolbar.AddButton({}, -1, clsToolbar::kSeparator);
    for (int i = 1; i < tips.size(); ++i)
        toolbar.AddButton(tips[i], i);
    QObject::connect(&toolbar, &clsToolbar::ButtonClick,
                     [&](int button) { say(QStringLiteral("按鈕 %1").arg(button)); });

    clsTrackBar position;
    position.setTargetPictureBox(box(&window, QRect(175, 0, 440, 28)));
    position.Create();
    // The maximum is set after Create, which resets the slider to 0 .. 100, and before the value,
    // which is clamped to the range in force. The page step becomes 300 / 5 = 60.
    position.setMax(300);
    position.setValue(75);
    QObject::connect(&position, &clsTrackBar::HScroll,
                     [&] { say(QStringLiteral("播放位置 %1 秒").arg(position.Value())); });

    clsTrackBar volume;
    volume.setTargetPictureBox(box(&window, QRect(620, 0, 130, 28)));
    volume.Create();
    volume.setValue(80);
    QObject::connect(&volume, &clsTrackBar::HScroll, [&] { say(QStringLiteral("音量 %1 %").arg(volume.Value())); });

    // Tabs over a splitter: the playlist names on the left, a virtual song list right.
    clsTabStrip tabs;
    tabs.setTargetPictureBox(box(&window, QRect(0, 32, 560, 24)));
    tabs.Create();
    // Inserting the first tab makes it current without raising Click, and the handler is connected
    // later still, so the status line keeps its starting text.
    tabs.TabsAdd(0, QStringLiteral("音樂清單"));
    tabs.TabsAdd(1, QStringLiteral("目錄播放"));
    QObject::connect(&tabs, &clsTabStrip::Click, [&] { say(QStringLiteral("分頁 %1").arg(tabs.SelectedItem())); });

    auto* pane = box(&window, QRect(0, 56, 560, 300));
    auto* left = new QWidget(pane);
    auto* right = new QWidget(pane);
    auto* bar = new QWidget(pane);
    clsSplitter splitter;
    splitter.setMax(300);
    splitter.SetControls(pane, left, right, bar, 140);

    clsListView names;
    // The list takes its size from the pane, so it is created only after SetControls has been
    // given the panes.
    names.Create(left, clsListView::kStyleNoColumnHeader, 0, 0, left->width(), left->height());
    names.ColumnAdd(0, 130);
    for (const QString& name : {QStringLiteral("預設清單"), QStringLiteral("華語流行"), QStringLiteral("古典音樂")})
        names.Add(name);
    names.setPlaying(0);

    clsListView songs;
    songs.Create(right, clsListView::kStyleOwnerData, 0, 0, right->width(), right->height());
    songs.SetStyleEx(clsListView::kExFullRowSelect | clsListView::kExLabelTip);
    songs.ColumnAdd(0, 0, QStringLiteral("#"));
    songs.ColumnAdd(1, 130, QStringLiteral("標題"));
    songs.ColumnAdd(2, 70, QStringLiteral("歌手"));
    songs.ColumnAdd(3, 50, QStringLiteral("時間"), 2);
    // The rows are added without text; their contents are worked out in the OnData handler from
    // the row and column alone.
    for (int row = 0; row < 1000; ++row)
        songs.Add({});
    songs.setPlaying(2);
    QObject::connect(&songs, &clsListView::OnData, [](QString& text, int row, int column) {
        // Column 0 is not handled, so its text stays as it was passed in. Row 61 gives title
        // number 62 and the time 4:01: 3 + 61 % 3 minutes, and 61 % 60 seconds padded to two
        // digits.
        if (column == 1)
            text = QStringLiteral("第 %1 首歌曲").arg(row + 1);
        else if (column == 2)
            text = row % 2 ? QStringLiteral("周杰倫") : QStringLiteral("鄧麗君");
        else if (column == 3)
            text = QStringLiteral("%1:%2").arg(3 + row % 3).arg(row % 60, 2, 10, QLatin1Char('0'));
    });
    QObject::connect(&songs, &clsListView::CustomDraw, [&](ListDrawRecord& record, int& result) {
        // Only the cell stage is styled. A call for another stage is answered with the request for
        // sub-item drawing, and returns before the record is changed.
        if (record.stage != ListDrawRecord::kSubItemPrePaint) {
            result = ListDrawRecord::kNotifySubItemDraw;
            return;
        }
        // The selected flag is read before it is cleared from the record, because the choice of
        // colours below still depends on it.
        const bool selected = record.state & ListDrawRecord::kSelected;
        record.state &= ~(ListDrawRecord::kSelected | ListDrawRecord::kFocused);
        record.textColor = colorFromBgr(0x484848);
        if (record.row == songs.playing()) {
            record.textColor = colorFromBgr(0x000087);
            record.font.setBold(true);
        }
        // Selection is tested after the playing row, so its white text wins: a row that is both is
        // bold white on the blue background. The colours are written blue first, so 0xB1724D is
        // red 0x4D, green 0x72, blue 0xB1.
        if (selected) {
            record.font.setBold(true);
            record.textBackColor = colorFromBgr(0xB1724D);
            record.textColor = Qt::white;
        } else if (record.row % 2) {
            // The stripe goes to odd rows counted from 0, and only when they are not selected, as
            // it would otherwise replace the selection colour.
            record.textBackColor = colorFromBgr(0xFBFBFB);
        }
        result = ListDrawRecord::kNewFont;
    });
    auto fitLists = [&] {
        names.Move(0, 0, left->width(), left->height());
        songs.Move(0, 0, right->width(), right->height());
    };
    // The lists are resized at the end of a drag and not during it. The direct call that follows
    // sets the sizes for the starting layout.
    QObject::connect(&splitter, &clsSplitter::DragEnd, fitLists);
    fitLists();

    clsPopupMenu songMenu;
    QObject::connect(&songs, &clsListView::Click, [&](int row, int button) {
        say(QStringLiteral("第 %1 列，按鍵 %2").arg(row).arg(button));
        // The status line reports any click, but only button 2, the right one, goes on to the
        // menu, and only with at least one song selected.
        if (button != 2 || songs.SelCount() == 0)
            return;
        // The menu is filled for each click and emptied after use; without DeleteMenu the entries
        // would pile up. The last arguments, 1 and 2, are the entries' command numbers.
        songMenu.AddMenuItem(QStringLiteral("多媒體資訊"), clsPopupMenu::kString, 1);
        songMenu.AddMenuItem(QStringLiteral("開啟音樂檔目錄"), clsPopupMenu::kString, 2);
        songMenu.SetMenuDefItem(0, true);
        const int command = songMenu.TrackMenu(&window);
        songMenu.DeleteMenu();
        say(QStringLiteral("選單指令 %1").arg(command));
    });
    QObject::connect(&songs, &clsListView::ItemActivate, [&](int row) {
        // The CustomDraw handler compares rows with this value, so it decides which row is drawn
        // as playing.
        songs.setPlaying(row);
        say(QStringLiteral("播放第 %1 首").arg(row + 1));
    });

    // The standard controls, in a column on the right.
    const int x = 570;
    clsControl check, button, label, edit, combo, list;
    struct Place {
        clsControl* control;
        int kind;
        int height;
    };
    int y = 36;
    // Each control gets a host of its own height, followed by a gap of 6. From 36, y runs through
    // 64, 96, 122, 152 and 184 to 286, which is where the vertical slider below starts.
    for (Place place : {Place{&check, clsControl::kCheckBox, 22}, Place{&button, clsControl::kButton, 26},
                        Place{&label, clsControl::kLabel, 20}, Place{&edit, clsControl::kEdit, 24},
                        Place{&combo, clsControl::kComboList, 26}, Place{&list, clsControl::kListSingle, 96}}) {
        place.control->setTargetPictureBox(box(&window, QRect(x, y, 180, place.height)));
        place.control->setBorderStyle(2);
        place.control->Create(place.kind);
        y += place.height + 6;
    }
    check.setText(QStringLiteral("顯示歌詞"));
    check.setChecked(true);
    button.setText(QStringLiteral("套用設定"));
    label.setText(QStringLiteral("快速鍵項目：播放／暫停"));
    edit.setText(QStringLiteral("http://電台.example/串流"));
    for (const QString& item : {QStringLiteral("關閉循環"), QStringLiteral("單曲播放"), QStringLiteral("循環播放↓"),
                                QStringLiteral("隨機播放")})
        combo.AddItem(item);
    combo.setListIndex(2);
    for (const QString& item : {QStringLiteral("流行"), QStringLiteral("搖滾"), QStringLiteral("爵士"),
                                QStringLiteral("古典")})
        list.AddItem(item);
    list.setListIndex(0);
    QObject::connect(&button, &clsControl::Click, [&] { say(QStringLiteral("已套用")); });
    QObject::connect(&combo, &clsControl::Click, [&] { say(combo.List(combo.ListIndex())); });

    // A vertical slider (an equalizer band) under the standard controls.
    clsTrackBar band;
    // Create reads the orientation to choose the slider, so it must be set first. It also decides
    // that moves raise VScroll instead of HScroll.
    band.setOrientation(true);
    band.setTargetPictureBox(box(&window, QRect(x, y, 30, 120)));
    band.Create();
    // The stored maximum is still 0, so this call applies -10 .. 0 and the next one widens it to
    // -10 .. 10. The value comes last because it is clamped to the range.
    band.setMin(-10);
    band.setMax(10);
    band.setValue(-4);
    caption(&window, QStringLiteral("等化器 1 kHz"), QRect(x + 36, y + 50, 140, 20));
    QObject::connect(&band, &clsTrackBar::VScroll, [&] { say(QStringLiteral("增益 %1 dB").arg(band.Value())); });

    // The clock of a timer, and the tray icon where a tray exists.
    auto* clock = caption(&window, {}, QRect(8, 364, 400, 20));
    clsTimer timer;
    QObject::connect(&timer, &clsTimer::Timer,
                     [clock](double seconds) { clock->setText(QStringLiteral("計時器：%1 秒").arg(seconds, 0, 'f', 1)); });
    // A clsTimer is enabled from the start, so setting the interval is enough to run it. Once the
    // event loop runs, the label shows 0.0 at the first tick and about 0.5 at the second.
    timer.setInterval(500);
    clsNotifyIcon tray;
    tray.IconInit(&window);
    tray.IconTip(QStringLiteral("controls-demo：托盤圖示"));
    if (QSystemTrayIcon::isSystemTrayAvailable())
        tray.IconAdd();
    QObject::connect(&tray, &clsNotifyIcon::LButtonDown, [&] { say(QStringLiteral("托盤左鍵")); });

    window.show();
    if (parser.isSet(screenshot)) {
        const QString file = parser.value(screenshot);
        // The delay leaves the event loop time to show and paint the window. The file name is
        // captured by copy, because the local variable is gone when the timer fires.
        QTimer::singleShot(800, [&window, file] {
            const bool saved = window.grab().save(file);
            // A failed save, such as for a path that cannot be written, makes the exit code 1;
            // exec returns it and main passes it on.
            QApplication::exit(saved ? 0 : 1);
        });
    }
    return app.exec();
}
