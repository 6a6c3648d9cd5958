// The editor window: construction, tab buttons, "Apply to all", teardown.
#include "QVideoEditDlg.h"

#include "CSingleVersionStringUtil.h"
#include "EnginePlayer.h"
#include "FormFonts.h"
#include "QCropOperateDlg.h"
#include "QIAppUtil.h"
#include "QImageButton.h"
#include "QSubtitleOperateDlg.h"
#include "QTrimOperatedlgDlg.h"
#include "QVideoShowWidget.h"
#include "QWatermarkOperateDlg.h"
#include "VideoImageWindow.h"
#include "editing/QVideoSettingXml.h"
#include "files/DataFile.h"

#include <QAction>
#include <QFileInfo>
#include <QMenu>
#include <QTimer>

namespace {

// The static's initializer runs once per process however many editors are built, so each record
// type is registered a single time; registration lets these records be passed by name through
// queued signal connections.
void registerRecordTypes()
{
    static const bool registered = [] {
        qRegisterMetaType<CropSettings>("CropSettings");
        qRegisterMetaType<SubtitleValueInfo>("SubtitleValueInfo");
        qRegisterMetaType<SubtitleSettings>("SubtitleSettings");
        qRegisterMetaType<WatermarkTextSettings>("WatermarkTextSettings");
        qRegisterMetaType<WatermarkImageSettings>("WatermarkImageSettings");
        return true;
    }();
    Q_UNUSED(registered);
}

// White text on the dark editor, grey when disabled.
void whiteText(QWidget* widget)
{
    QPalette palette = widget->palette();
    // The inactive group is set too, so the labels stay white when the editor loses focus.
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive})
        palette.setColor(group, QPalette::WindowText, QColor(255, 255, 255));
    palette.setColor(QPalette::Disabled, QPalette::WindowText, QColor(120, 120, 120));
    widget->setPalette(palette);
}

} // namespace

// Builds the whole window before any clip: engine, form, panels, player and saved screenshot
// settings; the clip is opened afterwards through OpenVideoFile.
QVideoEditDlg::QVideoEditDlg(QWidget* parent)
    : QImageDialog(parent)
{
    registerRecordTypes();
    // Fallbacks only; IninScreenshotsInfo, at the end of construction, replaces both with the
    // stored settings.
    m_captureFormat = QStringLiteral("JPEG");
    m_captureFolder = QIAppUtil::getResourcePath() + QStringLiteral("/Screenshots");

    // Before the tabs are laid out: they set the preview up from the start.
    m_engine = new EnginePlayer(this);
    // setupUi creates the form's buttons, labels, sliders and previews that the Init steps below
    // reach through members.
    setupUi(this);
    fitFormFonts(this);
    setWindowTitle(CSingleVersionStringUtil::GetLinkAddress(ADDR_PRODUCT_NAME));
    setWindowFlags(Qt::Dialog);
    m_btnClose->hide();
    SetImageBackgroud(QIAppUtil::getResourcePath() + "/image/VideoEditDlg/bg_edit.png", true);

    // The order matters: InitDlg builds the four panels that OnInitBtnCtrl's tab selection shows
    // and hides and that InitConnect connects, and InitPlay makes the timers the destructor stops.
    InitDlg();
    // Its result is ignored; if a sprite fails to load, the Crop tab is not selected and the
    // panels stay hidden as InitDlg left them.
    OnInitBtnCtrl();
    OnInitCtrl();
    InitPlay();
    InitMenu();
    InitConnect();
    InitTrimAndSnapshot();
    IninScreenshotsInfo();

    // The default records, handed to the player in this order.
    SetDefaultSubtitleSettings();
    SetDefaultWatermarkTextSettings();
    SetDefaultWatermarkImageSettings();
    SetDefaultEditSettings();
}

QVideoEditDlg::~QVideoEditDlg()
{
    // An open under way answers no one now and reads no further; the cursor
    // and input come back.
    if (m_load.isOpening()) {
        dropOpening();
        m_engine->cancelOpen();
    }
    setOpening(false);
    // Deleting a child widget by hand detaches it from this dialog, so Qt's child cleanup does not
    // delete it a second time; the panels go before m_state, which they hold by pointer.
    delete m_trimPanel;
    m_trimPanel = nullptr;
    delete m_cropPanel;
    m_cropPanel = nullptr;
    delete m_watermarkPanel;
    m_watermarkPanel = nullptr;
    delete m_subtitlePanel;
    m_subtitlePanel = nullptr;
    // The player goes first: after Close no frame reaches the previews.
    m_engine->release();
    // A reader is closed before it is released, so the file it holds is let go.
    if (m_info) {
        Info_Close(m_info);
        Info_Release(m_info);
        m_info = nullptr;
    }
    // The timers are children made in InitPlay; stopping and deleting them here detaches them in
    // the same way.
    m_timeTimer->stop();
    delete m_timeTimer;
    m_timeTimer = nullptr;
    m_screenTimer->stop();
    delete m_screenTimer;
    m_screenTimer = nullptr;
}

void QVideoEditDlg::InitDlg()
{
    // Both previews are made frameless and shown; setEditType later hides the original preview on
    // every tab but Crop.
    for (VideoImageWindow* preview : {m_videoOrignalWidget, m_videoPreviewWidget}) {
        preview->setWindowFlags(preview->windowFlags() | Qt::FramelessWindowHint);
        // The previews keep their small size: a large picture is reduced
        // to it before the upload.
        preview->videoView()->reduceToView();
        preview->show();
    }
    // The trim panel takes no state; the other three share this dialog's EditingState, whose
    // change signals, connected below, carry an edit to the player.
    m_trimPanel = new QTrimOperatedlgDlg(this);
    m_cropPanel = new QCropOperateDlg(this, &m_state);
    m_watermarkPanel = new QWatermarkOperateDlg(this, &m_state);
    m_subtitlePanel = new QSubtitleOperateDlg(this, &m_state);
    // A stored change, a panel's, a drag's or a task's alike, is handed to
    // the preview player from the state.
    connect(&m_state, &EditingState::cropChanged, this, &QVideoEditDlg::sendPicture);
    connect(&m_state, &EditingState::textChanged, this, &QVideoEditDlg::sendWatermarkText);
    connect(&m_state, &EditingState::imageChanged, this, &QVideoEditDlg::sendWatermarkImage);
    connect(&m_state, &EditingState::subtitleChanged, this, &QVideoEditDlg::sendSubtitleStyle);
    connect(&m_state, &EditingState::watermarkBordersChanged, this, &QVideoEditDlg::sendWatermarkBorders);
    // All four panels sit in the same strip under the previews (the crop panel 5 pixels taller,
    // starting 5 higher), so setEditType shows just one at a time.
    m_trimPanel->setGeometry(6, 350, 785, 32);
    m_cropPanel->setGeometry(6, 345, 785, 37);
    m_watermarkPanel->setGeometry(6, 350, 785, 32);
    m_subtitlePanel->setGeometry(6, 350, 785, 32);
    for (QWidget* panel : {static_cast<QWidget*>(m_trimPanel), static_cast<QWidget*>(m_cropPanel),
                           static_cast<QWidget*>(m_watermarkPanel), static_cast<QWidget*>(m_subtitlePanel)})
        panel->hide();
}

bool QVideoEditDlg::OnInitBtnCtrl()
{
    const QString res = QIAppUtil::getResourcePath();
    // Each button's sprite; Trim, Crop and Effect share one image.
    const struct
    {
        QImageButton* button;
        const char* sprite;
    } sprites[] = {
        {m_btnClose, "/image/VideoEditDlg/top_btn_close.png"},
        {m_btnCancel, "/image/BTN_Cancel.png"},
        {m_btnOk, "/image/btn_OK.png"},
        {m_btnTrim, "/image/VideoEditDlg/btn_crop.png"},
        {m_btnCrop, "/image/VideoEditDlg/btn_crop.png"},
        {m_btnEffect, "/image/VideoEditDlg/btn_crop.png"},
        {m_btnWatermark, "/image/VideoEditDlg/btn_watermark.png"},
        {m_btnSubtitle, "/image/VideoEditDlg/btn_subtitle.png"},
        {m_btnSnapshot, "/image/VideoEditDlg/button_snapshot.png"},
        {m_btnSnapshotMenu, "/image/VideoEditDlg/button_snapshot_path.png"},
        {m_btnPlay, "/image/VideoEditDlg/button_edit_play.png"},
        {m_btnPause, "/image/VideoEditDlg/button_edit_pause.png"},
        {m_btnStop, "/image/VideoEditDlg/button_edit_stop.png"},
        {m_btnSoundOpen, "/image/VideoEditDlg/sound_open.png"},
        {m_btnSoundClose, "/image/VideoEditDlg/sound_close.png"},
        {m_btnEdit, "/image/VideoEditDlg/button_edit.png"},
    };
    // A skin that lacks a sprite leaves the rest of the buttons as the form
    // made them rather than half-placed.
    for (const auto& s : sprites) {
        if (!s.button->setBtnImage(res + QLatin1String(s.sprite)))
            return false;
    }

    // The close button is pinned to the top right corner of the dialog's current width.
    m_btnClose->move(width() - m_btnClose->width(), 0);
    m_btnTrim->move(210, 8);
    m_btnCrop->move(285, 8);
    // Effect and Watermark share a place, as do Play and Pause and the two sound buttons; the hide
    // calls below leave one of each pair showing.
    m_btnEffect->move(360, 8);
    m_btnWatermark->move(360, 8);
    m_btnSubtitle->move(470, 8);
    m_btnSnapshot->move(25, 400);
    m_btnSnapshotMenu->move(56, 400);
    m_btnPlay->move(80, 404);
    m_btnPause->move(80, 404);
    m_btnStop->move(102, 404);
    m_btnSoundOpen->move(647, 408);
    m_btnSoundClose->move(647, 408);
    m_btnEdit->move(350, 450);
    m_btnCancel->move(575, 450);
    m_btnOk->move(685, 450);

    // A style of -1 keeps the button's own text style; any other value is passed on as a
    // TextColorStyle, so Effect takes 0 and Cancel and Ok take 3.
    const struct
    {
        QImageButton* button;
        QString text;
        int style;
    } texts[] = {
        // clang-format off
        {m_btnTrim, tr("Trim"), -1},           {m_btnCrop, tr("Crop"), -1},
        {m_btnEffect, tr("Effrct"), 0},        {m_btnWatermark, tr("Watermark"), -1},
        {m_btnSubtitle, tr("Subtitle"), -1},   {m_btnEdit, tr("Edit"), -1},
        {m_btnCancel, tr("Cancel"), 3},        {m_btnOk, tr("Ok"), 3},
        // clang-format on
    };
    for (const auto& t : texts) {
        t.button->setBtnText(t.text);
        t.button->resizeFont();
        if (t.style >= 0)
            t.button->setTextStyle(TextColorStyle(t.style));
    }
    m_btnClose->hide();
    m_btnEffect->hide();
    m_btnPause->hide();
    m_btnSoundClose->hide();
    m_btnEdit->hide();

    // Crop is the opening tab; selectTab disables its button and lays the window out for it.
    selectTab(m_btnCrop, EditType_Crop);
    return true;
}

void QVideoEditDlg::OnInitCtrl()
{
    m_labName->setGeometry(200, 10, 400, 20);
    m_labName->setAlignment(Qt::AlignCenter);
    m_labName->hide();
    m_labPlayTime->setGeometry(507, 405, 101, 16);
    // The name, preview captions and play time all get white text.
    for (QWidget* label : {static_cast<QWidget*>(m_labName), static_cast<QWidget*>(m_labOriginal),
                           static_cast<QWidget*>(m_labOutput), static_cast<QWidget*>(m_labPlayTime)})
        whiteText(label);
    m_labOriginal->move(145, 50);
    m_labOutput->move(550, 50);
    m_labOriginal->setText(tr("Original Preview"));
    m_labOutput->setText(tr("Output Preivew"));
    m_labOriginal->hide();
    m_labOutput->hide();

    const QString res = QIAppUtil::getResourcePath() + "/image/VideoEditDlg/";
    m_playSlider->setBottomImage(res + "play_trake_slider.png");
    m_playSlider->setTopImage(res + "play_trake_rate.png");
    m_playSlider->setCircle(true);
    m_playSlider->setCircleLenght(3);
    // Both sliders run 0 to 100; the sound slider's 100 matches the full volume InitPlay sets.
    m_playSlider->setValueRange(0, 100);
    m_playSlider->setGeometry(132, 405, 360, m_playSlider->height());
    m_playSlider->setEnabledPull(false);
    m_soundSlider->setBottomImage(res + "sound_trake_slider.png");
    m_soundSlider->setTopImage(res + "sound_trake_rate.png");
    m_soundSlider->setCircle(true);
    m_soundSlider->setCircleLenght(3);
    m_soundSlider->setValueRange(0, 100);
    m_soundSlider->setGeometry(667, 405, 112, m_soundSlider->height());
}

void QVideoEditDlg::InitPlay()
{
    // Each is released in the destructor, the engine before the reader.
    m_engine->create(-1);
    m_info = Info_Create(-1);
    // Engine, m_volume and the sound slider all start at 100 so the three agree before any change.
    m_engine->setVolume(100);
    m_volume = 100.0f;
    m_soundSlider->setValue(100);
    m_timeTimer = new QTimer(this);
    m_screenTimer = new QTimer(this);
}

// Hands out the engine's handle; the engine itself stays owned by this dialog.
PlayerHandle QVideoEditDlg::player() const { return m_engine->handle(); }

void QVideoEditDlg::InitMenu()
{
    m_openFolderAction = new QAction(QStringLiteral("Open Folder"), this);
    m_settingsAction = new QAction(QStringLiteral("Settings"), this);
    m_snapshotMenu = new QMenu(this);
    // Styles the snapshot menu's two entries: blue items, darker when selected, lighter when
    // disabled.
    m_snapshotMenu->setStyleSheet(QStringLiteral(
        "QMenu{background-color:rgb(60,152,187);margin:1px;}"
        "QMenu:item{background-color:rgb(40,184,236);color:rgb(255,255,255);font-weight:2px;margin:1px;"
        "height:20px;width:130px;padding-left :5px;}"
        "QMenu:item:selected{background-color:rgb(0,150,211);}QMenu:icon{left:20px;height:20px;}"
        "QMenu:item:!enabled{background-color:rgb(95,185,220);}"));
    m_snapshotMenu->addAction(m_openFolderAction);
    m_snapshotMenu->addAction(m_settingsAction);
}

void QVideoEditDlg::InitConnect()
{
    // Close and Cancel go through close(), which a visible QDialog turns into a rejection, so
    // finished carries Rejected and the task row keeps its records; only Ok reaches Accepted.
    connect(m_btnClose, &QPushButton::clicked, this, &QWidget::close);
    connect(m_btnCancel, &QPushButton::clicked, this, &QWidget::close);
    connect(m_btnOk, &QPushButton::clicked, this, &QDialog::accept);
    connect(m_engine, &EnginePlayer::opened, this, [this] { playerAnswered(true); });
    // Only an error of the Open operation answers a pending open; errors from other operations are
    // not passed on here.
    connect(m_engine, &EnginePlayer::error, this, [this](EnginePlayer::Operation operation) {
        if (operation == EnginePlayer::Open)
            playerAnswered(false);
    });
    connect(m_btnTrim, &QPushButton::clicked, this, &QVideoEditDlg::OnTrimBtn);
    connect(m_btnCrop, &QPushButton::clicked, this, &QVideoEditDlg::OnCropBtn);
    connect(m_btnEffect, &QPushButton::clicked, this, &QVideoEditDlg::OnEffectBtn);
    connect(m_btnWatermark, &QPushButton::clicked, this, &QVideoEditDlg::OnWatermarkBtn);
    connect(m_btnSubtitle, &QPushButton::clicked, this, &QVideoEditDlg::OnSubtitleBtn);
    connect(m_btnPlay, &QPushButton::clicked, this, &QVideoEditDlg::OnBtnPlay);
    connect(m_btnStop, &QPushButton::clicked, this, &QVideoEditDlg::OnBtnStop);
    connect(m_subtitlePanel, &QSubtitleOperateDlg::AudioSelChange, this, &QVideoEditDlg::OnSelChangeAudio);
    connect(m_subtitlePanel, &QSubtitleOperateDlg::SubtlSelChange, this, &QVideoEditDlg::OnSelChangeSubtl);
    connect(m_cropPanel, &QCropOperateDlg::radCheckChange, this, &QVideoEditDlg::radRatioTypeChange);
    connect(m_cropPanel, &QCropOperateDlg::seedFillModeChange, this, &QVideoEditDlg::FillModeChange);
    // Each panel's Apply to all becomes one of this dialog's seedApply signals, which the task row
    // forwards to every task through the queue.
    connect(m_cropPanel, &QCropOperateDlg::ApplyToAll, this, &QVideoEditDlg::ApplyEditSettingToAll);
    connect(m_watermarkPanel, &QWatermarkOperateDlg::ApplyToAll, this,
            &QVideoEditDlg::ApplyWaterSettingToAll);
}

void QVideoEditDlg::IninScreenshotsInfo()
{
    // Replaces the constructor's fallbacks with the stored format and folder.
    m_captureFormat = QVideoSettingXml::getCaptureImgSuffix();
    m_captureFolder = QVideoSettingXml::getCaptrueImaSavePath();
    // Made on the data files' thread: a new folder can wait on the disk,
    // and the window is being built. It is there long before a snapshot
    // can be asked for.
    if (!QFileInfo(m_captureFolder).isDir())
        DataFile::makeFolderLater(m_captureFolder);
}

// ---- Tabs ---------------------------------------------------------------------

void QVideoEditDlg::selectTab(QImageButton* button, QEditType type)
{
    // The previous tab's button is enabled again; the chosen one is disabled, which marks it
    // current and keeps it from being clicked twice. On the first call there is no previous
    // button.
    if (m_curTypeBtn)
        m_curTypeBtn->setEnabled(true);
    m_curTypeBtn = button;
    m_curTypeBtn->setEnabled(false);
    setEditType(type);
}

void QVideoEditDlg::OnTrimBtn() { selectTab(m_btnTrim, EditType_Trim); }
void QVideoEditDlg::OnCropBtn() { selectTab(m_btnCrop, EditType_Crop); }
void QVideoEditDlg::OnEffectBtn() { selectTab(m_btnEffect, EditType_Effect); }
void QVideoEditDlg::OnWatermarkBtn() { selectTab(m_btnWatermark, EditType_Watermark); }
void QVideoEditDlg::OnSubtitleBtn() { selectTab(m_btnSubtitle, EditType_Subtitle); }

void QVideoEditDlg::setEditType(QEditType type)
{
    m_editType = type;
    // Both kinds of border are turned off before any tab is shown, so one left from the previous
    // tab is not drawn; Watermark and Crop turn theirs back on below.
    setWaterIsBorder(false);
    m_cropBorder = false;
    m_engine->setCropBorder(false);
    for (QWidget* w : {static_cast<QWidget*>(m_trimPanel), static_cast<QWidget*>(m_cropPanel),
                       static_cast<QWidget*>(m_watermarkPanel), static_cast<QWidget*>(m_subtitlePanel),
                       static_cast<QWidget*>(m_labOriginal), static_cast<QWidget*>(m_labOutput),
                       static_cast<QWidget*>(m_videoOrignalWidget)})
        w->hide();
    m_TrimDSlider->hide();
    // Every tab starts from one centred 520 by 255 preview; Crop alone splits it into original and
    // output at 385 pixels each and resizes again.
    m_videoPreviewWidget->setGeometry(140, 80, 520, 255);
    ResizeVideoWindow();

    switch (type) {
    case EditType_Trim:
        m_trimPanel->show();
        m_TrimDSlider->show();
        break;
    case EditType_Crop:
        m_cropPanel->show();
        m_videoOrignalWidget->setGeometry(10, 80, 385, 255);
        m_videoPreviewWidget->setGeometry(405, 80, 385, 255);
        m_videoOrignalWidget->show();
        m_videoPreviewWidget->show();
        m_labOriginal->show();
        m_labOutput->show();
        ResizeVideoWindow();
        // The crop border is drawn only when the dialog is not in preview mode.
        m_cropBorder = !m_previewMode;
        m_engine->setCropBorder(m_cropBorder);
        break;
    case EditType_Watermark:
        m_watermarkPanel->show();
        setWaterIsBorder(true);
        break;
    case EditType_Subtitle:
        m_subtitlePanel->show();
        break;
    // Effect has no case of its own and lands here: no panel, just the centred preview.
    default:
        break;
    }
}

// ---- Apply to all ---------------------------------------------------------------

void QVideoEditDlg::ApplyEditSettingToAll() { emit seedApplyEditSetting(m_state.crop()); }

// Both apply-to-all signals carry what m_state holds at the click, the records the previews show;
// the rows take them whether the dialog later ends with Ok or Cancel.
void QVideoEditDlg::ApplyWaterSettingToAll() { emit seedApplyWaterSetting(m_state.text(), m_state.image()); }
