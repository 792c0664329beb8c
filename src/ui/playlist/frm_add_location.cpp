#include "ui/playlist/frm_add_location.h"

#include "core/settings_store.h"
#include "playlist/playlist_collection.h"

#include <QComboBox>
#include <QPushButton>

namespace sonelle {
namespace {

// The dialog's designed size, 6390 x 1875 twips (426 x 125 pixels), counts its frame
// and caption; the client area is what is left of it: the controls with a 10-pixel margin
// on every side. The input host is 22 pixels high.
constexpr int kClientWidth = 420;
constexpr int kClientHeight = 94;
constexpr int kInputHeight = 22;

const QString kHistorySection = QStringLiteral("URLHistory");

struct ModeTexts {
    const char16_t* title;
    const char16_t* prompt;
};

ModeTexts textsFor(int mode)
{
    switch (mode) {
    case FrmAddLocation::kAddress:
        return {u"開啟 URL", u"請輸入一個您想要播放的網址"};
    case FrmAddLocation::kSearch:
        return {u"搜尋音樂", u"請輸入要搜尋的關鍵字"};
    default:
        return {u"變更播放清單名稱", u"請輸入要變更音樂清單名稱 (清單名稱請勿超過 20 個字)"};
    }
}

// Whether a typed text names a stream the player opens: http(s) or mms.
bool isStreamAddress(const QString& text)
{
    return text.left(4).toUpper() == QStringLiteral("HTTP") || text.left(3).toUpper() == QStringLiteral("MMS");
}

}  // namespace

QString leftWhole(const QString& text, int count)
{
    if (text.size() <= count)
        return text;
    if (count > 0 && text.at(count - 1).isHighSurrogate())
        --count;
    return text.left(count);
}

FrmAddLocation::FrmAddLocation(PlaylistCollection& playlists, SettingsStore* settings, QWidget* owner)
    : QDialog(owner ? owner->window() : nullptr,
              Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint),
      m_playlists(playlists),
      m_settings(settings)
{
    setObjectName(QStringLiteral("FrmAddLocation"));
    setAttribute(Qt::WA_DeleteOnClose);
    setWindowModality(Qt::WindowModal);
    setSizeGripEnabled(false);
    // Whatever asks for another size, the dialog keeps its own.
    setFixedSize(kClientWidth, kClientHeight);
    QFont font(QStringLiteral("Tahoma"));
    font.setFamilies({QStringLiteral("Tahoma"), QStringLiteral("Noto Sans CJK TC")});
    font.setPointSizeF(8.25);
    setFont(font);
}

FrmAddLocation::~FrmAddLocation() = default;

QWidget* FrmAddLocation::makeHost(const char* name, int x, int y, int width, int height)
{
    auto* host = new QWidget(this);
    host->setObjectName(QString::fromLatin1(name));
    host->setGeometry(x, y, width, height);
    host->show();
    return host;
}

void FrmAddLocation::LoadMe(int lEdit)
{
    m_mode = lEdit;
    const ModeTexts texts = textsFor(lEdit);
    setWindowTitle(QString::fromUtf16(texts.title));

    m_prompt.setTargetPictureBox(makeHost("picLocation1", 10, 13, 400, 16));
    m_prompt.Create(clsControl::kLabel);
    m_prompt.setBackColor(palette().color(QPalette::Button));
    m_prompt.setText(QString::fromUtf16(texts.prompt));

    m_input.setTargetPictureBox(makeHost("picLocation", 10, 33, 400, kInputHeight));
    m_input.setBorderStyle(2);
    m_input.Create(clsControl::kComboEdit);
    m_input.hwnd()->setAccessibleName(QString::fromUtf16(texts.prompt));
    // The field keeps what is typed, letter for letter: no completion from the list.
    if (auto* combo = qobject_cast<QComboBox*>(m_input.hwnd()))
        combo->setCompleter(nullptr);

    m_ok.setTargetPictureBox(makeHost("picOK", 269, 59, 70, 25));
    m_ok.Create(clsControl::kButton);
    m_ok.setText(QStringLiteral("確 定"));
    m_cancel.setTargetPictureBox(makeHost("picCancel", 341, 59, 70, 25));
    m_cancel.Create(clsControl::kButton);
    m_cancel.setText(QStringLiteral("關 閉"));
    // Enter in the input is OK; Escape closes like the close button.
    if (auto* ok = qobject_cast<QPushButton*>(m_ok.hwnd())) {
        ok->setAutoDefault(true);
        ok->setDefault(true);
    }
    if (auto* cancel = qobject_cast<QPushButton*>(m_cancel.hwnd()))
        cancel->setAutoDefault(false);
    connect(&m_ok, &clsControl::Click, this, &FrmAddLocation::cmdOK_Click);
    connect(&m_cancel, &clsControl::Click, this, &FrmAddLocation::cmdCancel_Click);

    if (lEdit == kAddress)
        readHistory();
    m_input.setListIndex(-1);
    m_input.setText(lEdit == kRename ? m_playlists.Name(m_playlists.ActiveID()) : QString());

    show();
    m_input.hwnd()->setFocus();
}

void FrmAddLocation::readHistory()
{
    if (!m_settings)
        return;
    for (int key = 0; key < kHistoryEntries; ++key) {
        const QString address = m_settings->value(kHistorySection, QString::number(key));
        if (address.isEmpty())
            break;
        m_input.AddItem(address);
    }
}

void FrmAddLocation::cmdOK_Click()
{
    const QString text = m_input.text();
    if (text.isEmpty())
        return;
    switch (m_mode) {
    case kAddress:
        // Anything else is only remembered.
        if (PlaylistModel* active = m_playlists.Active(); active && isStreamAddress(text))
            active->AddFile(text, text, {}, {}, {}, {}, 0, 1, 1, 0, 0, 0, 0);
        break;
    case kSearch:
        emit searched(text);
        break;
    case kRename:
        m_playlists.setName(m_playlists.ActiveID(), leftWhole(text, kNameChars));
        break;
    default:
        break;
    }
    accept();
}

void FrmAddLocation::cmdCancel_Click()
{
    reject();
}

void FrmAddLocation::done(int result)
{
    Form_Unload();
    QDialog::done(result);
}

void FrmAddLocation::Form_Unload()
{
    if (m_unloaded)
        return;
    m_unloaded = true;
    if (m_mode == kAddress)
        writeHistory(m_input.text());
}

// The typed address goes first; the remembered ones follow in their order, without the
// typed one, as long as the ten keys last.
void FrmAddLocation::writeHistory(const QString& typed)
{
    if (!m_settings || typed.isEmpty())
        return;
    m_settings->setValue(kHistorySection, QStringLiteral("0"), typed);
    int written = 1;
    for (int i = 0; i < m_input.ListCount() && written < kHistoryEntries; ++i) {
        const QString entry = m_input.List(i);
        if (entry == typed)
            continue;
        m_settings->setValue(kHistorySection, QString::number(written), entry);
        ++written;
    }
}

}  // namespace sonelle
