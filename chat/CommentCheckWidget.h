// The parent identity check a student passes before the helpdesk opens (a least form until the check is built).
#pragma once

#include <QDialog>

#include <functional>

class CommentCheckWidget : public QDialog
{
    Q_OBJECT
public:
    // Answers exec in place of the modal dialog; an empty handler restores it.
    using ExecHandler = std::function<int(CommentCheckWidget *)>;

    explicit CommentCheckWidget(QWidget *parent);
    ~CommentCheckWidget() override;

    // Accepted (1) when the check was passed.
    int exec() override;

    static void setExecHandler(ExecHandler handler);
};
