/*
 * Lays a bar around a screen selection and cuts the framed area out of a frozen screen picture.
 * The picture and the size have to be set before a button is pressed, because the cut is computed
 * from the bar's current position at that moment. Save, send and cancel all end in quit(), which
 * reports a file path for a successful send and an empty string otherwise.
 */
#include "chat/WidgetCut.h"

#include "core/Paths.h"
#include "core/TimeUtil.h"
#include "core/Translatelanguage.h"
#include "widgets/FileDialogGate.h"

#include "ui_WidgetCut.h"

#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QImage>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QSaveFile>

namespace {

// QSaveFile writes to a temporary file and replaces the target only in commit(), so a failed write
// leaves an existing picture as it was. A null image stops the chain before anything is opened.
bool savePng(const QImage &image, const QString &path)
{
    QSaveFile file(path);
    if (image.isNull() || !file.open(QIODevice::WriteOnly) || !image.save(&file, "PNG") || !file.commit()) {
        qWarning().noquote() << QStringLiteral("<ScreenCut> could not write the picture %1").arg(path);
        return false;
    }
    return true;
}

} // namespace

WidgetCut::WidgetCut(QWidget *parent)
    : BaseMainWidget(parent)
    , ui(std::make_unique<Ui::WidgetCut>())
{
    ui->setupUi(this);
    setResizable(false);
    setAttribute(Qt::WA_TranslucentBackground);
    setAutoFillBackground(false);
    // The frameless helper takes the window's mouse releases for dragging; this filter, installed after it,
    // sees the right button first.
    installEventFilter(this);
    connect(ui->btnCancel, &QPushButton::clicked, this, &WidgetCut::slot_close);
    connect(ui->btnSave, &QPushButton::clicked, this, &WidgetCut::slot_Save);
    connect(ui->btnSend, &QPushButton::clicked, this, &WidgetCut::slot_Send);
}

WidgetCut::~WidgetCut() = default;

// The window is taller than the selection by both rows: a 300 by 200 selection asks for 300 by
// 245.
void WidgetCut::setCutSize(int width, int height)
{
    ui->label->setText(QStringLiteral("%1 * %2").arg(width).arg(height));
    m_cutSize = QSize(width, height);
    resize(width, height + kSizeRowHeight + kButtonRowHeight);
    ui->widget->resize(width, height);
}

QRect WidgetCut::cutArea() const
{
    const QRect bar = geometry();
    // QRect's bottom is inclusive: a bar with top 100 and height 245 has bottom 344, so the frame
    // runs from 120 to 319, which is 200 rows.
    const QRect frame(
        QPoint(bar.left(), bar.top() + kSizeRowHeight), QPoint(bar.right(), bar.bottom() - kButtonRowHeight));
    // Until setCutSize is called the size is invalid and the whole space between the rows counts.
    return m_cutSize.isValid() ? QRect(frame.topLeft(), m_cutSize) : frame;
}

QImage WidgetCut::cutImage() const
{
    if (m_screen.isNull())
        return QImage();
    // Global coordinates are used directly as picture coordinates, so the picture has to start at
    // the global origin.
    return m_screen.copy(cutArea()).toImage();
}

void WidgetCut::moveEvent(QMoveEvent *event)
{
    BaseMainWidget::moveEvent(event);
    const QRect bar = geometry();
    // These are the corners of the whole bar, both rows included, not those of cutArea().
    emit signal_move(bar.topLeft(), bar.bottomRight());
}

bool WidgetCut::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == this && event->type() == QEvent::MouseButtonRelease
        && static_cast<QMouseEvent *>(event)->button() == Qt::RightButton) {
        slot_close();
        // Consuming the release keeps it from the window's other handlers.
        return true;
    }
    return BaseMainWidget::eventFilter(watched, event);
}

void WidgetCut::keyReleaseEvent(QKeyEvent *event)
{
    if (event->key() == Qt::Key_Escape)
        slot_close();
    else
        BaseMainWidget::keyReleaseEvent(event);
}

void WidgetCut::mouseReleaseEvent(QMouseEvent *event)
{
    if (event->button() == Qt::RightButton)
        slot_close();
    else
        BaseMainWidget::mouseReleaseEvent(event);
}

void WidgetCut::slot_close()
{
    quit(QString());
}

void WidgetCut::slot_Save()
{
    // Cut before the dialog opens, so a later move of the bar cannot change what is saved.
    const QImage image = cutImage();
    const QString fileName
        = FileDialogGate::getSaveFileName(this, Translatelanguage::instance()->translate(QStringLiteral("Openfile"), 0),
            QString(), Translatelanguage::instance()->translate(QStringLiteral("ConfigFiles"), 0));
    if (!fileName.isEmpty()) {
        qDebug().noquote() << QStringLiteral("fileName:") + fileName;
        savePng(image, fileName);
    }
    // The path stays empty even after a successful save, since a path here means a picture to
    // send.
    quit(QString());
}

void WidgetCut::slot_Send()
{
    const QImage image = cutImage();
    const QString folder = cutImageDir();
    QDir().mkpath(folder);
    const QString name
        = formatDateTime(QDateTime::currentDateTime(), QStringLiteral("yyyyMMddHHmmsszzz")) + QStringLiteral(".png");
    const QString path = joinPath(folder, name);
    // A picture that could not be written is not handed on: the chat would send a missing file.
    quit(savePng(image, path) ? path : QString());
}

// Reports the end at most once. The flag is set before the signal, so a slot that closes the bar
// again returns at once; it is never reset, so one object serves one selection.
void WidgetCut::quit(const QString &path)
{
    if (m_quit)
        return;
    m_quit = true;
    emit signal_quit(path);
    close();
}
