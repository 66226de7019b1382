#include "chat/CommentCheckWidget.h"

#include <QDialogButtonBox>
#include <QLabel>
#include <QVBoxLayout>

namespace {

CommentCheckWidget::ExecHandler &execHandler()
{
    static CommentCheckWidget::ExecHandler handler;
    return handler;
}

} // namespace

CommentCheckWidget::CommentCheckWidget(QWidget *parent)
    : QDialog(parent)
{
    setObjectName(QStringLiteral("CommentCheckWidget"));
    auto *layout = new QVBoxLayout(this);
    auto *label = new QLabel(tr("A parent confirms before the helpdesk opens."), this);
    label->setObjectName(QStringLiteral("labelCheckPrompt"));
    layout->addWidget(label);
    auto *buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, this);
    buttons->setObjectName(QStringLiteral("widgetCheckButtons"));
    layout->addWidget(buttons);
    connect(buttons, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
}

CommentCheckWidget::~CommentCheckWidget() = default;

int CommentCheckWidget::exec()
{
    if (execHandler())
        return execHandler()(this);
    return QDialog::exec();
}

void CommentCheckWidget::setExecHandler(ExecHandler handler)
{
    execHandler() = std::move(handler);
}
