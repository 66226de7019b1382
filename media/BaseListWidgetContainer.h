// A panel that lists elements of one kind, one row widget per element, in a QListWidget that the
// subclass owns. The subclass makes the row widget; the container places it.
#pragma once

#include "widgets/BaseMainWidget.h"

#include <QListWidget>
#include <QListWidgetItem>
#include <QVector>

template<typename T> class BaseListWidgetContainer : public BaseMainWidget
{
public:
    explicit BaseListWidgetContainer(QWidget *parent = nullptr)
        : BaseMainWidget(parent)
    { }

    // Stores the list and appends one row per element, in order.
    void bindData(const QVector<T> &elements)
    {
        m_elements = elements;
        QListWidget *list = listWidget();
        if (list == nullptr)
            return;
        for (const T &element : elements) {
            auto *item = new QListWidgetItem(list);
            QWidget *widget = createItemWidget(item, element);
            if (widget == nullptr)
                continue;
            list->setItemWidget(item, widget);
            item->setSizeHint(widget->size());
            onItemCreated(element, item, widget);
        }
    }

    const QVector<T> &elements() const { return m_elements; }

    virtual QListWidget *listWidget() const = 0;
    virtual QWidget *createItemWidget(QListWidgetItem *item, const T &element) = 0;
    virtual void onItemCreated(const T &element, QListWidgetItem *item, QWidget *widget)
    {
        Q_UNUSED(element)
        Q_UNUSED(item)
        Q_UNUSED(widget)
    }

private:
    QVector<T> m_elements;
};
