// A chat row of a message someone else sent: their head, name, time and text or picture.
#pragma once

#include "chat/WidgetMessageItemBase.h"

#include <memory>

namespace Ui {
class WidgetMessageItemLeft;
}

class WidgetMessageItemLeft : public WidgetMessageItemBase
{
    Q_OBJECT
public:
    explicit WidgetMessageItemLeft(QWidget *parent = nullptr);
    ~WidgetMessageItemLeft() override;

    // type: 1 text (content is the text), 2 picture (content is its URL).
    void bindData(const QString &content, int type, const QString &headUrl, const QString &name);
    // Where the received picture is stored once downloaded.
    QString localPicturePath() const { return m_localPicturePath; }

private:
    std::unique_ptr<Ui::WidgetMessageItemLeft> ui;
    QString m_localPicturePath;
};
