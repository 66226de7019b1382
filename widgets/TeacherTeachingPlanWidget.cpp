#include "widgets/TeacherTeachingPlanWidget.h"

#include "widgets/WebPageOpener.h"

#include "ui_TeacherTeachingPlanWidget.h"

#include <QLabel>

TeacherTeachingPlanWidget::TeacherTeachingPlanWidget(QWidget *parent)
    : BaseMainWidget(parent)
    , ui(std::make_unique<Ui::TeacherTeachingPlanWidget>())
{
    ui->setupUi(this);
    // With its parent it is a frameless panel drawn inside the class window.
    setWindowFlags(Qt::FramelessWindowHint);
    setResizable(false);
    // A plain widget paints its sheet's background only when asked to.
    ui->widgetRoot->setAttribute(Qt::WA_StyledBackground);
    connect(ui->labelAccess, &QLabel::linkActivated, this, &TeacherTeachingPlanWidget::slot_linkActivated);
}

TeacherTeachingPlanWidget::~TeacherTeachingPlanWidget() = default;

void TeacherTeachingPlanWidget::setPlanUrl(const QString &url)
{
    m_planUrl = url;
    // Escaped, so an address with quotes or markup cannot change the label; the anchor is closed.
    ui->labelAccess->setText(
        QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toHtmlEscaped(), tr("Access Lesson Plan")));
    ui->labelAccess->adjustSize();
}

void TeacherTeachingPlanWidget::slot_linkActivated(const QString &link)
{
    Q_UNUSED(link)
    WebPageOpener::open(m_planUrl, "Lesson plan", parentWidget());
    close();
}

void TeacherTeachingPlanWidget::on_closePushButton_clicked()
{
    close();
}
