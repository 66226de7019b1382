#include "widgets/TeacherTeachingPlanWidget.h"

#include "widgets/WebPageOpener.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TeacherTeachingPlanWidget::TeacherTeachingPlanWidget(QWidget *parent)
    : BaseMainWidget(parent)
{
    setObjectName(QStringLiteral("TeacherTeachingPlanWidget"));
    // With its parent it is a frameless panel drawn inside the class window.
    setWindowFlags(Qt::FramelessWindowHint);
    setResizable(false);
    resize(302, 422);

    auto *outer = new QVBoxLayout(this);
    outer->setContentsMargins(1, 1, 1, 1);
    outer->setSpacing(0);
    auto *root = new QWidget(this);
    root->setObjectName(QStringLiteral("widgetRoot"));
    root->setAttribute(Qt::WA_StyledBackground);
    outer->addWidget(root);
    auto *rows = new QVBoxLayout(root);
    rows->setContentsMargins(1, 1, 1, 1);
    rows->setSpacing(0);

    auto *titleRow = new QHBoxLayout;
    titleRow->setContentsMargins(16, 10, 16, 10);
    auto *title = new QLabel(tr("Lesson Plan"), root);
    title->setObjectName(QStringLiteral("labelTitle"));
    titleRow->addWidget(title);
    titleRow->addStretch();
    m_closeButton = new QPushButton(root);
    m_closeButton->setObjectName(QStringLiteral("closePushButton"));
    m_closeButton->setFixedSize(20, 20);
    titleRow->addWidget(m_closeButton);
    rows->addLayout(titleRow);

    auto *body = new QWidget(root);
    body->setObjectName(QStringLiteral("widget"));
    body->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    auto *bodyLayout = new QHBoxLayout(body);
    m_labelAccess = new QLabel(tr("Access Lesson Plan"), body);
    m_labelAccess->setObjectName(QStringLiteral("labelAccess"));
    m_labelAccess->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    m_labelAccess->setCursor(Qt::PointingHandCursor);
    m_labelAccess->setTextFormat(Qt::RichText);
    m_labelAccess->setTextInteractionFlags(Qt::LinksAccessibleByMouse);
    m_labelAccess->setOpenExternalLinks(false);
    bodyLayout->addWidget(m_labelAccess, 0, Qt::AlignHCenter);
    rows->addWidget(body, 1);

    connect(m_closeButton, &QPushButton::clicked, this, &TeacherTeachingPlanWidget::on_closePushButton_clicked);
    connect(m_labelAccess, &QLabel::linkActivated, this, &TeacherTeachingPlanWidget::slot_linkActivated);
}

void TeacherTeachingPlanWidget::setPlanUrl(const QString &url)
{
    m_planUrl = url;
    // Escaped, so an address with quotes or markup cannot change the label; the anchor is closed.
    m_labelAccess->setText(QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toHtmlEscaped(), tr("Access Lesson Plan")));
    m_labelAccess->adjustSize();
}

void TeacherTeachingPlanWidget::slot_linkActivated(const QString &link)
{
    Q_UNUSED(link)
    WebPageOpener::open(m_planUrl, "lesson plan", parentWidget());
    close();
}

void TeacherTeachingPlanWidget::on_closePushButton_clicked()
{
    close();
}
