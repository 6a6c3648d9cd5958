/*
 * Runs the converter's main window: it builds the header, menu, queue and format panel from the
 * form, wires their signals together, and turns button presses into queue calls. The Convert
 * button toggles between StartConvert and a confirmed cancelRun, and every branch asks
 * isConverting() of the queue rather than reading the button caption. Conversion state lives in
 * the queue widget, and the merge switch and output folder live in the global g_Configure that the
 * queue reads. Data-file failures and notices raised anywhere are routed to two queued message
 * helpers that show each text once per run. Layout is partly manual: placeQueue sizes the queue
 * and a non-native menu bar on every resize and paint.
 */
#include "MainWindow.h"

#include "CSingleUserLog.h"
#include "CSingleVersionStringUtil.h"
#include "CheckUpdateDialog.h"
#include "CommonDialog.h"
#include "LogCategories.h"

#include "FormFonts.h"
#include "FormatWindow.h"
#include "GobelConfigure.h"
#include "HistoryDialog.h"
#include "QAboutDlg.h"
#include "QIAppUtil.h"
#include "ScrollAreaforBar.h"
#include "ShowMessage.h"
#include "files/DataFile.h"
#include "formats/GobelItemChunk.h"
#include "update/UpdateRestart.h"
#include <QApplication>
#include <QCloseEvent>

#include <QCoreApplication>
#include <QCursor>
#include <QDesktopServices>
#include <QDir>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMenu>
#include <QMenuBar>
#include <QMessageBox>
#include <QMouseEvent>
#include <QPainter>
#include <QScreen>
#include <QSet>
#include <QStandardPaths>
#include <QTimer>
#include <QtDebug>

namespace {
void logEvent(int id, const char* text = nullptr)
{
    CSingleUserLog::getInstance()->AddUserLog(id, false, 0, text);
}

QString productName() { return CSingleVersionStringUtil::GetLinkAddress(ADDR_PRODUCT_NAME); }
} // namespace

namespace {
// A data file that could not be saved (full disk, folder not writable) is
// told once per run, after the step that failed; the program goes on.
void tellFailedSaveOnce(const QString& path)
{
    // The call is queued on the application object, so the message box opens from the main
    // thread's event loop, not from whatever thread hit the failed save, and the static flag is
    // only touched there.
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [path] {
            static bool told = false;
            if (told)
                return;
            told = true;
            ShowMessage(QCoreApplication::translate("MainWindow",
                                                    "Your change could not be saved to \"%1\". "
                                                    "Check that the disk has free space.")
                            .arg(QDir::toNativeSeparators(path)),
                        productName());
        },
        Qt::QueuedConnection);
}

// A data file set aside (damaged, too large) or refused (not a regular
// file) is told once per run; notices that come together are told in one
// message.
void tellDataFileNotice(const QString& path, const QString& keptAs)
{
    // An empty keptAs means the file was refused rather than set aside, so it gets the shorter
    // wording with one path.
    const QString line = keptAs.isEmpty()
        ? QCoreApplication::translate("MainWindow", "\"%1\" is not a regular file and was not used.")
              .arg(QDir::toNativeSeparators(path))
        : QCoreApplication::translate("MainWindow", "\"%1\" could not be used and was kept as \"%2\".")
              .arg(QDir::toNativeSeparators(path), QDir::toNativeSeparators(keptAs));
    QMetaObject::invokeMethod(
        QCoreApplication::instance(),
        [line] {
            // Both statics live on the main thread, since every call arrives queued on the
            // application object.
            static QSet<QString> told;
            static QStringList pending;
            // Dedup is by the full message text, so the same path with a different keptAs counts
            // as a new notice.
            if (told.contains(line))
                return;
            told.insert(line);
            pending << line;
            // Only the first line of a batch starts the timer. For example, with notices A then B
            // arriving before it fires, pending is [A], then [A,B], and one box shows "A\nB".
            if (pending.size() > 1)
                return;
            QTimer::singleShot(0, [] {
                const QString text = pending.join('\n');
                // Cleared before showing, so a notice arriving while the box is open starts a
                // fresh batch instead of being dropped.
                pending.clear();
                ShowMessage(text, productName());
            });
        },
        Qt::QueuedConnection);
}
} // namespace

MainWindow::MainWindow(QWidget* parent)
    : TensileWindow(parent)
{
    // The handlers are installed before any of the setup steps below, so a failure or notice
    // raised during construction is already routed to the queued message helpers.
    DataFile::setFailureHandler(tellFailedSaveOnce);
    DataFile::setNoticeHandler(tellDataFileNotice);
    setupUi(this);
    fitFormFonts(this);
    // InitControls must come before InitMenu, because the native-menu branch attaches the menu bar
    // to m_mainLayout, which only becomes the window's layout here.
    InitControls();
    InitMenu();
    InitBtn();
    InitOthers();
    // Files are dropped on the queue, which takes them itself.
    setAcceptDrops(false);
    // This has to follow InitMenu, which creates the menu and actions this call dereferences.
    updateWidgetText();
}

MainWindow::~MainWindow()
{
    // Each object was created with this window as its parent, and deleting it removes it from the
    // child list, so QObject teardown does not delete it a second time.
    delete m_menu;
    m_menu = nullptr;
    delete m_actAbout;
    m_actAbout = nullptr;
    delete m_actUserGuide;
    m_actUserGuide = nullptr;
    delete m_actSupportCenter;
    m_actSupportCenter = nullptr;
    delete m_actCheckUpdate;
    m_actCheckUpdate = nullptr;
    delete m_menuLanguage;
    m_menuLanguage = nullptr;
    delete m_actEnglish;
    m_actEnglish = nullptr;
    delete m_menuBar;
    m_menuBar = nullptr;
}

void MainWindow::InitControls()
{
    // The window takes the form's layout over; verticalLayoutWidget stays
    // behind empty.
    setLayout(m_mainLayout);
    setWindowTitle(productName());
    setWindowIcon(QIcon(QIAppUtil::getResourcePath() + "/exp_image/LOGO_512.png"));
    // Moved by the system title bar, so no drag band of our own.
    setTitleHeight(0);
    // All four header buttons stay connected in InitBtn but are hidden, so only the menu bar
    // reaches the menu.
    m_btnClose->hide();
    m_btnMax->hide();
    m_btnMin->hide();
    m_btnMenu->hide();
    // Convert stays disabled until the queue emits signalHasVideo(true) through
    // slotBtnConvertEnable.
    m_btnConvert->setEnabled(false);
}

void MainWindow::InitMenu()
{
    m_menu = new QMenu(this);
    m_actAbout = new QAction(this);
    m_actUserGuide = new QAction(this);
    m_actSupportCenter = new QAction(this);
    m_actCheckUpdate = new QAction(this);
    m_menuLanguage = new QMenu(this);
    m_actEnglish = new QAction(this);
    m_menuLanguage->addAction(m_actEnglish);

    m_menu->addAction(m_actUserGuide);
    m_menu->addAction(m_actSupportCenter);
    m_menu->addSeparator();
    m_menu->addAction(m_actCheckUpdate);
    m_menu->addSeparator();
    m_menu->addAction(m_actAbout);
    m_menu->addSeparator();
    m_menu->addMenu(m_menuLanguage);

    m_convertDoneLab->hide();

    m_menuBar = new QMenuBar(this);
    m_menuBar->addMenu(m_menu);
    // A native bar lives outside the window, so the layout only reserves it a place; the other
    // branch leaves it a free child that placeQueue positions by hand.
    if (m_menuBar->isNativeMenuBar()) {
        m_mainLayout->setMenuBar(m_menuBar);
    } else {
        // Without a system menu bar a row of its own would push the header
        // buttons into the queue; the menu sits in the header's top-right
        // corner instead, where the hidden title buttons would be.
        m_menuBar->setObjectName("m_menuBar");
        m_menuBar->setAttribute(Qt::WA_TranslucentBackground);
        m_menuBar->setStyleSheet("QMenuBar#m_menuBar { background: transparent; color: rgb(255, 255, 255); }"
                                 "QMenuBar#m_menuBar::item { background: transparent; padding: 3px 10px; }"
                                 "QMenuBar#m_menuBar::item:selected { background: rgba(255, 255, 255, 40);"
                                 " border-radius: 3px; }");
        // Raised above its siblings so the queue, placed later in the same area, cannot cover it.
        m_menuBar->raise();
    }

    connect(m_actCheckUpdate, &QAction::triggered, this, &MainWindow::OnbtnCheckUpdates);
    connect(m_actSupportCenter, &QAction::triggered, this, &MainWindow::OnbtnSupportCenter);
    connect(m_actUserGuide, &QAction::triggered, this, &MainWindow::OnbtnHelp);
    connect(m_actAbout, &QAction::triggered, this, &MainWindow::OnbtnAbout);
    connect(m_menuLanguage, &QMenu::triggered, this, &MainWindow::onChangeLanguage);
}

void MainWindow::InitBtn()
{
    const QString res = QIAppUtil::getResourcePath();
    m_btnClose->setBtnImage(res + "/image/top_btn_close.png");
    m_btnMax->setBtnImage(res + "/image/top_btn_max.png");
    m_btnMin->setBtnImage(res + "/image/top_btn_min.png");
    m_btnMenu->setBtnImage(res + "/image/top_btn_muse.png");
    m_btnAdd->setBtnImage(res + "/image/btn_add.png");
    m_btnRemove->setBtnImage(res + "/image/btn_remove.png");
    m_btnConvert->setBtnImage(res + "/image/btn_convert.png");
    m_btnChosepath->setBtnImage(res + "/image/btn_check.png");
    m_btnOpenpath->setBtnImage(res + "/image/btn_foot_search.png");
    m_btnHistory->setBtnImage(res + "/image/btn_history.png");
    m_btnMerageOFF->setBtnImage(res + "/image/btn_off.png");
    m_btnMerageON->setBtnImage(res + "/image/btn_on.png");

    m_btnAdd->resizeFont();
    m_btnConvert->resizeFont();
    m_btnRemove->resizeFont();
    m_btnAdd->setTextStyle(TextColorStyle2);
    m_btnRemove->setTextStyle(TextColorStyle2);
    m_btnConvert->setTextStyle(TextColorStyle5);
    m_btnAdd->setTextPOS(20, 2);
    m_btnRemove->setTextPOS(20, 2);
    m_btnConvert->setTextPOS(10, -2);
    m_outputLabel->resizeFont();
    m_mergeLabel->resizeFont();
    m_historyLabel->resizeFont();

    // The two merge buttons act as one toggle: both call OnBtnMerage, which shows exactly one of
    // them depending on g_Configure.m_bMerge.
    m_btnMerageON->hide();
    m_btnRemove->setEnabled(false);

    connect(m_btnClose, &QPushButton::clicked, this, &MainWindow::OnBtnClose);
    connect(m_btnMax, &QPushButton::clicked, this, &MainWindow::OnBtnMax);
    connect(m_btnMin, &QPushButton::clicked, this, &MainWindow::OnBtnMin);
    connect(m_btnMenu, &QPushButton::clicked, this, &MainWindow::OnBtnMenu);
    connect(m_btnAdd, &QPushButton::clicked, this, &MainWindow::OnBtnAdd);
    connect(m_btnRemove, &QPushButton::clicked, this, &MainWindow::OnBtnRemove);
    connect(m_btnConvert, &QPushButton::clicked, this, &MainWindow::OnBtnConvert);
    connect(m_btnMerageOFF, &QPushButton::clicked, this, &MainWindow::OnBtnMerage);
    connect(m_btnMerageON, &QPushButton::clicked, this, &MainWindow::OnBtnMerage);
    connect(m_btnHistory, &QPushButton::clicked, this, &MainWindow::OnBtnHistory);
    connect(m_btnOpenpath, &QPushButton::clicked, this, &MainWindow::OnBtnOpenPath);
    connect(m_btnChosepath, &QPushButton::clicked, this, &MainWindow::OnBtnChoosepath);
}

void MainWindow::InitOthers()
{
    // Format choice starts locked and is unlocked by the queue's signalHasVideo, which also drives
    // Convert and the format panel's file count.
    m_formatWindow->setFormatEnableSelect(false);
    m_lineEdit->setText(g_Configure.m_strOutputFolder);

    // One language-change signal fans out to this window, the queue and the format panel, so each
    // relabels its own widgets.
    connect(this, &MainWindow::emitUpdateWidgetText, this, &MainWindow::updateWidgetText);
    connect(this, &MainWindow::emitUpdateWidgetText, m_videoWidget,
            &ScrollAreaforBar::signalUpdateWidgetText);
    connect(this, &MainWindow::emitUpdateWidgetText, m_formatWindow, &FormatWindow::updateWidgetText);

    connect(m_formatWindow, &FormatWindow::signalFotmatChoosen, m_videoWidget,
            &ScrollAreaforBar::slotSetConvertFormat);
    connect(m_videoWidget, &ScrollAreaforBar::signalHasVideo, m_formatWindow,
            &FormatWindow::setFormatEnableSelect);
    connect(m_videoWidget, &ScrollAreaforBar::signalHasVideo, this, &MainWindow::slotBtnConvertEnable);
    connect(m_videoWidget, &ScrollAreaforBar::signalHasVideo, m_formatWindow, &FormatWindow::slotFilesAdded);
    connect(m_videoWidget, &ScrollAreaforBar::signalHasChoosenBar, this, &MainWindow::slotBtnRemoveEnable);
    connect(m_videoWidget, &ScrollAreaforBar::signalShowMergeSettingdlg, m_formatWindow,
            &FormatWindow::ShowmergeSettingDialog);
    connect(m_videoWidget, &ScrollAreaforBar::emitFinishConvert, this, &MainWindow::slotFinishConvert);
    connect(m_videoWidget, &ScrollAreaforBar::emitChangeFormatChoosed, m_formatWindow,
            &FormatWindow::slotChangeFormatChoosed);
}

void MainWindow::GetiTeunesList() {}

QUrl MainWindow::helpUrl(const QString& helpLink, const QString& resourcePath)
{
    // A configured link wins, and TolerantMode accepts a loosely written one. Only an empty link
    // falls back to the bundled help/index.html under resourcePath.
    if (!helpLink.isEmpty())
        return QUrl(helpLink, QUrl::TolerantMode);
    return QUrl::fromLocalFile(resourcePath + "/help/index.html");
}

QUrl MainWindow::folderUrl(const QString& folder) { return QUrl::fromLocalFile(folder); }

QUrl MainWindow::supportUrl() { return QUrl(QStringLiteral("https://www.lumivane.example/support/")); }

// Returns false while the queue widget does not exist yet, so early callers such as
// updateWidgetText see the idle state.
bool MainWindow::isConverting() const { return m_videoWidget && m_videoWidget->isConverting(); }

void MainWindow::setConvertCaption(const QString& caption)
{
    m_strConvertCaption = caption;
    m_btnConvert->setBtnText(caption);
}

void MainWindow::StartConvert()
{
    // Merge is frozen for the run, because OnBtnMerage would change the global flag and output
    // names the queue is using.
    m_btnMerageOFF->setEnabled(false);
    m_btnMerageON->setEnabled(false);
    m_videoWidget->StartConvert();
    m_videoWidget->SetConvertState(true);
    setConvertCaption(tr("Cancel"));
    update();
}

// Unlike cancelRun, this neither logs nor calls CancelConvert; it only restores the controls after
// the queue reports the end through emitFinishConvert.
void MainWindow::returnToIdle()
{
    m_btnMerageOFF->setEnabled(true);
    m_btnMerageON->setEnabled(true);
    m_videoWidget->setEnabled(true);
    m_convertDoneLab->hide();
    setConvertCaption(tr("Convert"));
    update();
}

void MainWindow::OnBtnConvert()
{
    if (!isConverting()) {
        StartConvert();
        return;
    }
    // confirmCancel runs a modal loop, during which the queue may still deliver its finish signal.
    if (!confirmCancel())
        return;
    // The run may have ended on its own while the box was open.
    if (!isConverting())
        return;
    cancelRun();
}

bool MainWindow::confirmCancel()
{
    CommonDialog dlg(this);
    dlg.SetMessage(tr("Are you sure you want to cancel converting?"));
    dlg.SetTitle(productName());
    dlg.m_checkBox->hide();
    // Any result other than Ok, including closing the box, counts as "keep converting".
    return dlg.exec() == QMessageBox::Ok;
}

void MainWindow::closeEvent(QCloseEvent* event)
{
    if (isConverting()) {
        // A restart after an update has already asked whether to stop the
        // run; it is not asked twice.
        if (!UpdateRestart::isRequested() && !confirmCancel()) {
            // Ignoring the event keeps the window and the run going.
            event->ignore();
            return;
        }
        // Stopping the jobs removes their partial outputs.
        if (isConverting())
            cancelRun();
    }
    // The base class may still refuse the close, so the quit below depends on its verdict.
    TensileWindow::closeEvent(event);
    // A preview or other window left open does not keep the program alive.
    if (event->isAccepted())
        QMetaObject::invokeMethod(qApp, &QCoreApplication::quit, Qt::QueuedConnection);
}

void MainWindow::cancelRun()
{
    logEvent(11622);
    m_btnMerageOFF->setEnabled(true);
    m_btnMerageON->setEnabled(true);
    m_videoWidget->setEnabled(true);
    // The controls are re-enabled before the queue is told to cancel, and the caption goes back to
    // Convert.
    m_videoWidget->CancelConvert();
    setConvertCaption(tr("Convert"));
    m_convertDoneLab->hide();
    update();
}

void MainWindow::slotFinishConvert() { returnToIdle(); }

void MainWindow::slotBtnConvertEnable(bool flag) { m_btnConvert->setEnabled(flag); }

void MainWindow::slotBtnRemoveEnable(bool flag) { m_btnRemove->setEnabled(flag); }

void MainWindow::OnBtnAdd()
{
    logEvent(11603, "1");
    m_videoWidget->addFileForBar();
}

void MainWindow::OnBtnRemove() { m_videoWidget->slotRemoveChoosenBar(); }

void MainWindow::OnBtnMerage()
{
    // The queue reads this global, so the flip takes effect there immediately. The visibility
    // lines keep ON shown exactly when merging.
    g_Configure.m_bMerge = !g_Configure.m_bMerge;
    m_btnMerageOFF->setVisible(!g_Configure.m_bMerge);
    m_btnMerageON->setVisible(g_Configure.m_bMerge);
    if (g_Configure.m_bMerge) {
        // The merge run converts every file with the current format's
        // current values, those its rows show: fetch them fresh.
        g_itemChunk.getConvertXMLInfo();
        m_videoWidget->slotSetConvertFormat();
    }
    // A merge writes one file, named after the first row; otherwise each
    // row writes its own.
    m_videoWidget->refreshOutputNames();
}

void MainWindow::OnBtnHistory()
{
    HistoryDialog dlg(this);
    // Clear with files never deletes what the run under way is writing.
    dlg.setBusyOutputs([this] { return m_videoWidget->runOutputs(); });
    dlg.exec();
}

void MainWindow::OnBtnChoosepath()
{
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // An empty result means the dialog was cancelled, and the current folder is then left
    // unchanged.
    QString folder =
        QFileDialog::getExistingDirectory(this, "Choose path", desktop, QFileDialog::DontUseNativeDialog);
    if (folder.isEmpty())
        return;
    // Stored with forward slashes so the line edit and g_Configure hold the same text. The queue
    // then hears of the change so it can act on the new folder.
    folder.replace('\\', '/');
    m_lineEdit->setText(folder);
    g_Configure.m_strOutputFolder = folder;
    m_videoWidget->outputFolderChanged();
}

void MainWindow::OnBtnOpenPath()
{
    // Missing parents are created too: the folder may have been chosen on a
    // drive or path that has since lost some levels.
    QDir().mkpath(g_Configure.m_strOutputFolder);
    // The folder is created from g_Configure while the line edit's text is opened; OnBtnChoosepath
    // and InitOthers always set the two to the same value.
    QDesktopServices::openUrl(folderUrl(m_lineEdit->text()));
}

void MainWindow::OnbtnHelp()
{
    logEvent(11610);
    QDesktopServices::openUrl(
        helpUrl(CSingleVersionStringUtil::GetLinkAddress(ADDR_INFO_HELP), QIAppUtil::getResourcePath()));
}

void MainWindow::OnbtnSupportCenter() { QDesktopServices::openUrl(supportUrl()); }

void MainWindow::OnbtnCheckUpdates()
{
    logEvent(11611);
    CheckUpdateDialog dlg(this);
    // The restart after an install asks first while a run is going.
    dlg.setConversionQuery([this] { return isConverting(); });
    dlg.exec();
}

void MainWindow::OnbtnAbout()
{
    logEvent(11616);
    QAboutDlg dlg(this);
    dlg.exec();
}

void MainWindow::OnBtnMenu()
{
    logEvent(11608);
    // Pops up at the global cursor position rather than under the hidden menu button.
    m_menu->popup(QCursor::pos());
}

void MainWindow::OnBtnMin() { showMinimized(); }

void MainWindow::OnBtnMax()
{
    if (!m_bMax) {
        // The normal geometry is saved only when maximizing, so the second press restores exactly
        // what the first one replaced.
        m_normalGeometry = geometry();
        const QScreen* screen = QGuiApplication::primaryScreen();
        // The window is placed at the origin, taking its width from the primary screen's virtual
        // geometry and its height from that screen's available geometry.
        setGeometry(0, 0, screen->virtualGeometry().width(), screen->availableGeometry().height());
        m_bMax = true;
    } else {
        setGeometry(m_normalGeometry);
        m_bMax = false;
    }
}

void MainWindow::OnBtnClose() { close(); }

void MainWindow::OnbtnDoNothing() {}

void MainWindow::OnbtnSleep() {}

void MainWindow::OnbtnShutDown() {}

void MainWindow::updateWidgetText()
{
    // Called from the constructor and again on every emitUpdateWidgetText, so all user-visible
    // text is set here rather than in the form.
    m_menu->setTitle(tr("Menu"));
    m_menuLanguage->setTitle(tr("Language"));
    m_actUserGuide->setText(tr("User Guide"));
    m_actSupportCenter->setText(tr("Support Center"));
    m_actCheckUpdate->setText(tr("Check for Update"));
    m_actAbout->setText(tr("About"));
    m_actEnglish->setText(tr("English"));
    m_btnAdd->setBtnText(tr("Add"));
    m_btnRemove->setBtnText(tr("Remove"));
    // A language change during a run must not relabel Cancel as Convert.
    setConvertCaption(isConverting() ? tr("Cancel") : tr("Convert"));
    m_outputLabel->setText(tr("Output Folder:"));
    m_mergeLabel->setText(tr("Merge:"));
    m_historyLabel->setText(tr("History:"));
    m_btnMenu->setToolTip(tr("settings"));
    m_btnMax->setToolTip(tr("Maximize"));
    m_btnMin->setToolTip(tr("Minimize"));
}

void MainWindow::onChangeLanguage(QAction* action)
{
    // Whichever action is triggered, all three receivers relabel; the action's text is only
    // logged.
    emit emitUpdateWidgetText();
    qCDebug(lcApp) << action->text();
}

void MainWindow::mouseDoubleClickEvent(QMouseEvent* event)
{
    // This measures the double-click's distance below the window's top edge in screen coordinates.
    // It toggles maximize only inside the first m_nTitleHeight pixels.
    if (event->globalY() - geometry().top() < m_nTitleHeight)
        OnBtnMax();
}

void MainWindow::placeQueue()
{
    // The queue ends where the format panel begins, so its last row is never
    // drawn under the panel.
    const int top = 84;
    const int panelTop = m_formatWindow->mapTo(this, QPoint(0, 0)).y();
    // qMax keeps the height at zero rather than negative when the panel starts above y 84, as in a
    // very short window.
    m_videoWidget->setGeometry(0, top, width(), qMax(0, panelTop - top));
    if (m_menuBar && !m_menuBar->isNativeMenuBar()) {
        const QSize menuSize = m_menuBar->sizeHint();
        // Right-aligned 10 px from the edge and 6 px down. For example, with a width of 900 and a
        // hint 60 wide, the bar sits at x 830.
        m_menuBar->setGeometry(width() - menuSize.width() - 10, 6, menuSize.width(), menuSize.height());
    }
}

void MainWindow::paintEvent(QPaintEvent* event)
{
    const QString res = QIAppUtil::getResourcePath();
    const int w = width();
    const int h = height();
    QPainter painter(this);

    const QImage top(res + "/image/top_bg.png");
    // The header image is stretched to the full width but keeps its own height.
    painter.drawImage(QRect(0, 0, w, top.height()), top);

    painter.drawImage(QPoint(10, 10), QImage(res + "/exp_image/logo.png"));

    const QImage foot(res + "/image/foot_bg.png");
    if (!foot.isNull()) {
        const int fw = foot.width();
        const int fh = foot.height();
        painter.drawImage(QPoint(0, h - fh), foot);
        // The footer's right edge is stretched over whatever width is left,
        // so a window wider than twice the picture has no bare strip.
        const int rest = qMax(fw, w - fw);
        // Only the picture's last 11 px columns are stretched, starting at x = fw. For example,
        // with fw 400 and w 1000 the rest is 600 and covers 400 to 1000; with w 600 it stays 400
        // and the overflow is clipped.
        painter.drawImage(QRect(fw, h - fh, rest, fh), foot, QRect(fw - 11, 0, 11, fh));
    }

    // Re-placing on paint keeps the queue aligned whenever the format panel's position settles
    // after a resize.
    placeQueue();
    QWidget::paintEvent(event);
}

void MainWindow::resizeEvent(QResizeEvent* event)
{
    // The base class handles the resize first, and placeQueue then uses the new width.
    TensileWindow::resizeEvent(event);
    // Place the queue before the first paint, too.
    placeQueue();
}
