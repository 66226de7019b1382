/*
 * Switches between a loading, a failure and a no-data pane, or gives way to the content it stands
 * in for. Both constructors end in build, which needs m_owner set beforehand because it adds the
 * panel to that layout. setState picks the pane, then applyVisibility decides whether panel or
 * content shows; the text, animation and colour setters leave the state alone. The reload button
 * only emits signal_reload, so its listener has to start the load and set the state.
 */
#include "widgets/LoadingWidget.h"

#include "ui_LoadingWidget.h"
#include "widgets/StyleSheetUtil.h"

#include <QDebug>
#include <QLayout>
#include <QMovie>

LoadingWidget::LoadingWidget(QLayout *owner, QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::loadingWidget>())
    , m_owner(owner)
{
    build();
}

LoadingWidget::LoadingWidget(QWidget *parent)
    : QWidget(parent)
    , ui(std::make_unique<Ui::loadingWidget>())
{
    setWindowModality(Qt::WindowModal);
    build();
}

LoadingWidget::~LoadingWidget() = default;

void LoadingWidget::build()
{
    ui->setupUi(this);
    setWindowFlags(Qt::FramelessWindowHint);
    setAttribute(Qt::WA_TranslucentBackground);
    setGif(QStringLiteral(":/image/class/classLoading.gif"));
    // Both backgrounds start with alpha 0, fully transparent, until a caller passes other colours.
    setColors(
        QStringLiteral("#646464"), QStringLiteral("rgba(255, 255, 255, 0)"), QStringLiteral("rgba(255, 255, 255, 0)"));
    // The content has to be the layout's only item by now: the panel then lands at item 1, where
    // applyVisibility looks for it.
    if (m_owner) {
        m_owner->addWidget(this);
    }
    ui->widgetLoading->hide();
    ui->widgetLoadingFailure->hide();
    ui->widgetNoData->hide();
    // m_state starts as Hidden, so a new panel is out of sight and the content stays visible until
    // setState is called.
    applyVisibility();
}

void LoadingWidget::setState(int state)
{
    // An unknown state would hide the list behind a blank panel: ignore it.
    if (state < Loading || state > HiddenToo) {
        qWarning() << "LoadingWidget unknown state" << state;
        return;
    }
    m_state = state;
    // At most one pane is on; for Hidden and HiddenToo all three go off.
    ui->widgetLoading->setVisible(state == Loading);
    ui->widgetLoadingFailure->setVisible(state == Failed);
    ui->widgetNoData->setVisible(state == NoData);
    applyVisibility();
}

void LoadingWidget::applyVisibility()
{
    const bool hidden = m_state == Hidden || m_state == HiddenToo;
    // NoData (2) hides item 0 and shows item 1, Hidden (3) does the reverse. Once the layout is
    // destroyed m_owner reads null, and the panel then toggles only itself, as it does with fewer
    // than two items.
    if (m_owner && m_owner->count() > 1) {
        // Item 0 is the content the panel stands in for, item 1 the panel; either may be a spacer.
        if (QWidget *content = m_owner->itemAt(0)->widget()) {
            content->setVisible(hidden);
        }
        if (QWidget *panel = m_owner->itemAt(1)->widget()) {
            panel->setVisible(!hidden);
        }
        return;
    }
    setVisible(!hidden);
}

// Does not switch panes: the text waits in its label until setState shows that pane, so the two
// may be called in either order.
void LoadingWidget::setStateText(const QString &text, int pane)
{
    switch (pane) {
    case Loading:
        ui->labelLoadingNum->setText(text);
        break;
    case Failed:
        ui->labelLoadingFailure->setText(text);
        break;
    case NoData:
        ui->labelLoadingNoData->setText(text);
        break;
    default:
        break;
    }
}

void LoadingWidget::setGif(const QString &path)
{
    if (m_movie) {
        // Deferred deletion keeps the old movie alive until control returns to the event loop, by
        // which time the label already points to the new one.
        m_movie->deleteLater();
    }
    m_movie = new QMovie(path, QByteArray(), this);
    ui->labelClassLoading->setMovie(m_movie);
    m_movie->start();
}

void LoadingWidget::setNoDataImage()
{
    ui->labelClassNoData->setStyleSheet(QStringLiteral("background-image: url(:/image/class/noData.png);"));
    // A background image adds nothing to a label's size hint, so the size has to be set by hand.
    ui->labelClassNoData->setFixedSize(100, 120);
}

void LoadingWidget::setColors(const QString &textColor, const QString &paneBackground, const QString &outerBackground)
{
    StyleSheetUtil util;
    const QString label = QStringLiteral("QLabel");
    const QString widget = QStringLiteral("QWidget");
    util.setProperty(ui->labelLoadingNum, label, QStringLiteral("color"), textColor);
    util.setProperty(ui->labelLoadingFailure, label, QStringLiteral("color"), textColor);
    util.setProperty(ui->labelLoadingNoData, label, QStringLiteral("color"), textColor);
    util.setProperties(ui->widgetLoading, widget, QStringLiteral("background-color:%1").arg(paneBackground));
    util.setProperties(ui->widgetLoadingFailure, widget, QStringLiteral("background-color:%1").arg(paneBackground));
    util.setProperties(ui->widgetNoData, widget, QStringLiteral("background-color: %1").arg(paneBackground));
    util.setProperties(ui->widget, widget, QStringLiteral("background-color: %1").arg(outerBackground));
}

// setupUi connects this slot by its name to the form's pushButtonReload; renaming either one
// breaks the link without a compile error.
void LoadingWidget::on_pushButtonReload_clicked()
{
    emit signal_reload();
}
