#include "ui/options/frm_option.h"

#include "core/app_settings.h"
#include "core/settings_store.h"
#include "core/window_placement.h"
#include "hotkeys/hot_key_registrar.h"
#include "hotkeys/hot_key_settings.h"
#include "hotkeys/hot_key_table.h"
#include "ui/controls/control_support.h"
#include "ui/options/hot_key_edit.h"
#include "ui/playlist/draw_list_row.h"
#include "ui/playlist/message_boxes.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QTabWidget>
#include <QTableView>

namespace sonelle {
namespace {

// The window's inner size: 7095 x 5580 twips as designed, less its caption and borders.
constexpr int kInnerWidth = 467;
constexpr int kInnerHeight = 340;
constexpr int kNameColumn = 136;
constexpr int kKeyColumnMargin = 21;
const QString kHotKeySection = QStringLiteral("HotKey");

QRect twips(int left, int top, int width, int height)
{
    return {pixelsFromTwips(left), pixelsFromTwips(top), pixelsFromTwips(width), pixelsFromTwips(height)};
}

// The rectangle around a group, in the system highlight colour; its title label sits
// on its top edge.
class GroupFrame : public QWidget {
public:
    explicit GroupFrame(QWidget* parent) : QWidget(parent)
    {
        // Only a line behind the controls, which take every click: the "開啟快速鍵" box
        // lies inside the hotkey frame and is made before it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
        lower();
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.setPen(palette().color(QPalette::Highlight));
        painter.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

QLabel* groupTitle(QWidget* panel, const QString& text, QRect place)
{
    auto* label = new QLabel(text, panel);
    label->setGeometry(place);
    label->setAutoFillBackground(true);  // covers the frame's edge behind it
    return label;
}

}  // namespace

const std::array<frmOption::Option, 6> frmOption::kOptions{{
    {"chkXCancel", u"按右上角 X 直接關閉程式", "Setting", "XCancel", &AppSettings::XCancel},
    {"chkMsn", u"播放時在 MSN 上顯示音樂名稱", "Setting", "SetMSN", &AppSettings::SetMSN},
    {"chkLyric", u"播放時自動檢查歌詞檔案並顯示", "Setting", "Lyric", &AppSettings::Lyric},
    {"chkAutoPlayer", u"程式啟動後自動播放音樂", "Setting", "AutoPlayer", &AppSettings::AutoPlayer},
    {"chkPicture", u"播放時自動檢查專輯圖片並顯示", "Setting", "Picture", &AppSettings::Picture},
    {"chkHotKeys", u"開啟快速鍵", "HotKey", "HotKey", &AppSettings::HotKey},
}};

frmOption::frmOption(SettingsStore& settings, AppSettings& options, HotKeyRegistrar& hotKeys, QWidget* owner)
    : QDialog(owner, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_settings(settings),
      m_options(options),
      m_hotKeys(hotKeys),
      m_tab(new QTabWidget(this))
{
    setObjectName(QStringLiteral("frmOption"));
    setAccessibleName(QStringLiteral("選項"));
    setWindowTitle(QString());
    setWindowModality(Qt::ApplicationModal);
    QFont font = QApplication::font();
    font.setPointSizeF(8.25);
    setFont(font);
    setFixedSize(kInnerWidth, kInnerHeight);

    m_cmdCancel = plainPushButton(QStringLiteral("關 閉"), this);
    m_cmdCancel->setObjectName(QStringLiteral("cmdCancel"));
    m_cmdCancel->setGeometry(twips(5535, 4665, 1380, 380));
    connect(m_cmdCancel, &QPushButton::clicked, this, &QDialog::close);

    m_tab->setGeometry(5, 5, width() - 10, height() - m_cmdCancel->height() - 13);
    auto* panel = new QWidget;
    panel->setObjectName(QStringLiteral("picOption"));
    m_tab->addTab(panel, QStringLiteral("一般設定"));
    buildOptions(panel);
    buildHotKeys(panel);
    FillHotKeyList();

    if (owner) {
        const QRect area = owner->window()->frameGeometry();
        move(area.center() - rect().center());
    }
}

frmOption::~frmOption() = default;

void frmOption::buildOptions(QWidget* panel)
{
    auto* frame = new GroupFrame(panel);
    frame->setGeometry(twips(120, 165, 6510, 1140));
    groupTitle(panel, QStringLiteral(" 一般選項"), twips(195, 60, 840, 240));
    const QRect places[] = {twips(315, 345, 3000, 240), twips(3495, 345, 3000, 240), twips(315, 645, 3000, 240),
                            twips(3495, 645, 3000, 240), twips(315, 945, 3000, 240), twips(285, 3660, 1380, 240)};
    for (size_t i = 0; i < kOptions.size(); ++i) {
        const Option& option = kOptions[i];
        auto* box = new QCheckBox(QString::fromUtf16(option.text), panel);
        box->setObjectName(QLatin1String(option.box));
        box->setGeometry(places[i]);
        box->setChecked(m_options.*option.field == 1);
        // Any change of the tick by the user (a click, Space, an assistive technology's
        // toggle) flips the value from what the record holds, whatever the box showed.
        connect(box, &QCheckBox::toggled, this, [this, i] {
            if (!m_showingOption)
                Option_Click(int(i));
        });
        m_boxes[i] = box;
    }
}

void frmOption::buildHotKeys(QWidget* panel)
{
    auto* frame = new GroupFrame(panel);
    frame->setGeometry(twips(105, 1500, 6510, 2550));
    QLabel* title = groupTitle(panel,
                               QStringLiteral(" 快速鍵選項 - 變更快速鍵前請關閉「開啟快速鍵」功能以免產生不必要的干擾"),
                               twips(195, 1395, 6285, 240));
    QPalette red = title->palette();
    red.setColor(QPalette::WindowText, QColor(0x80, 0, 0));
    title->setPalette(red);

    const QRect list = twips(255, 1695, 6255, 1830);
    m_list.Create(panel,
                  clsListView::kStyleReport | clsListView::kStyleSingleSel | clsListView::kStyleShowSelAlways |
                      clsListView::kStyleNoColumnHeader,
                  list.left(), list.top(), list.width(), list.height());
    m_list.SetStyleEx(clsListView::kExFullRowSelect);
    m_list.ColumnAdd(0, kNameColumn, QStringLiteral("快速鍵項目"));
    m_list.ColumnAdd(1, 260, QStringLiteral("快速鍵"));
    m_list.ColumnAdd(2, 0);
    m_list.setColumnWidth(1, list.width() - kNameColumn - kKeyColumnMargin);
    m_list.container()->setAccessibleName(QStringLiteral("快速鍵"));
    m_list.hwnd()->setAccessibleName(QStringLiteral("快速鍵"));
    m_list.setPlaying(-1);
    connect(&m_list, &clsListView::CustomDraw, this, [this](ListDrawRecord& record, int& answer) {
        DrawListRow(record, answer, m_list, true, true);
    });
    connect(&m_list, &clsListView::ItemChanged, this, &frmOption::List_ItemChanged);

    m_editor = new HotKeyEdit(panel);
    m_editor->setObjectName(QStringLiteral("txtHotKey"));
    m_editor->setAccessibleName(QStringLiteral("快速鍵編輯"));
    m_editor->setGeometry(twips(1740, 3615, 2595, 330));

    m_cmdSave = plainPushButton(QStringLiteral("儲 存"), panel);
    m_cmdSave->setObjectName(QStringLiteral("cmdSave"));
    m_cmdSave->setGeometry(twips(4395, 3585, 1050, 380));
    connect(m_cmdSave, &QPushButton::clicked, this, &frmOption::cmdSave_Click);
    m_cmdDefault = plainPushButton(QStringLiteral("還 原"), panel);
    m_cmdDefault->setObjectName(QStringLiteral("cmdDefault"));
    m_cmdDefault->setGeometry(twips(5460, 3585, 1050, 380));
    connect(m_cmdDefault, &QPushButton::clicked, this, &frmOption::cmdDefault_Click);
}

void frmOption::FillHotKeyList()
{
    m_list.Block(true);
    m_list.Clear();
    for (const HotKeyCommand& command : kHotKeyCommands) {
        const int code = hotKeyCodeOf(m_settings.value(kHotKeySection, QStringLiteral("HotKey%1").arg(command.number)));
        const int row = m_list.Add(QString::fromUtf16(command.name));
        m_list.setText(row, 1, HotKeyText(code));
        m_list.setText(row, 2, QString::number(code));
    }
    m_list.Block(false);
    m_list.SelectItem(0);
}

void frmOption::List_ItemChanged(int row)
{
    if (row < 0 || !m_list.Selected(row))
        return;
    bool isNumber = false;
    int code = m_list.text(row, 2).toInt(&isNumber);
    if (!isNumber)
        code = 0;
    m_editor->setHotKey(code % 1000, editorFlagsFromModifiers(code / 1000));
}

void frmOption::Option_Click(int index)
{
    const Option& option = kOptions[size_t(index)];
    int& field = m_options.*option.field;
    field = field == 1 ? 0 : 1;
    showOption(index);
    m_settings.setValue(QLatin1String(option.section), QLatin1String(option.key), field);
    if (option.field == &AppSettings::HotKey) {
        if (field == 1)
            RegisterAllHotKeys(m_hotKeys, m_settings);
        else
            UnregisterAllHotKeys(m_hotKeys);
    }
    writeNow();
    emit optionChanged(QLatin1String(option.key), field);
}

void frmOption::showOption(int index)
{
    const Option& option = kOptions[size_t(index)];
    m_showingOption = true;
    m_boxes[size_t(index)]->setChecked(m_options.*option.field == 1);
    m_showingOption = false;
}

void frmOption::cmdSave_Click()
{
    if (!m_editor->hasKey())
        return;
    const int row = m_list.NextSelected(-1);
    if (row < 0)
        return;
    const int code = modifiersFromEditorFlags(m_editor->editorFlags()) * 1000 + m_editor->virtualKey();
    m_list.setText(row, 2, QString::number(code));
    UnregisterAllHotKeys(m_hotKeys);
    m_settings.setValue(kHotKeySection, QStringLiteral("Count"), m_list.ListCount());
    for (int n = 0; n < m_list.ListCount(); ++n)
        m_settings.setValue(kHotKeySection, QStringLiteral("HotKey%1").arg(n + 1), m_list.text(n, 2));
    // Off until the box is ticked again; the switch in the file stays as it was.
    m_options.HotKey = 0;
    showOption(int(m_boxes.size()) - 1);
    writeNow();
    FillHotKeyList();
}

void frmOption::cmdDefault_Click()
{
    UnregisterAllHotKeys(m_hotKeys);
    WriteDefaultHotKeys(m_settings);
    RegisterAllHotKeys(m_hotKeys, m_settings);
    writeNow();
    FillHotKeyList();
    showInformation(this, QStringLiteral("快速鍵設定已經還原為程式預設設定"));
}

void frmOption::writeNow()
{
    if (!m_settings.flush())
        qWarning("sonelle: could not save the settings to %s", qPrintable(m_settings.path()));
}

}  // namespace sonelle
