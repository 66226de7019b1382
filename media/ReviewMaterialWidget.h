// A stand-alone viewer of a lesson's material: the pages on a preview whiteboard, page turning and zoom.
#pragma once

#include "widgets/BaseMainWidget.h"

#include <memory>

namespace Ui {
class ReviewMaterialWidget;
}
class MaterialDoc;
class QLabel;
class WidgetWhiteBoard;

class ReviewMaterialWidget : public BaseMainWidget
{
    Q_OBJECT
public:
    explicit ReviewMaterialWidget(QWidget *parent = nullptr);
    // Tests hand in a document over an engine of their own.
    ReviewMaterialWidget(QWidget *parent, std::unique_ptr<MaterialDoc> document);
    ~ReviewMaterialWidget() override;

    // Opens the file at the 0-based page, the one the caller shows (the first when it is out of range).
    void openMaterial(const QString &path, int page = 0);

    WidgetWhiteBoard *whiteBoard() const { return m_whiteBoard; }
    QLabel *pageLabel() const;

signals:
    void SingalClosed();

public slots:
    void on_btnMin_clicked();
    void on_btnClose_clicked();
    void on_btn_pre_page_clicked();
    void on_btn_next_page_clicked();
    void slot_onShowPageCount(int pageNum, int totalNum);
    void on_btnZoomIn_clicked();
    void on_btnZoomOut_clicked();
    void on_btnZoomReset_clicked();

private:
    void placeWhiteBoard(WidgetWhiteBoard *board);

    std::unique_ptr<Ui::ReviewMaterialWidget> ui;
    WidgetWhiteBoard *m_whiteBoard = nullptr;
};
