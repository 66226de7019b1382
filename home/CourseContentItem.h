// One row of the old preview window's course overview: a vocabulary pair or a sentence, with the section
// badge on the first row of each section.
#pragma once

#include <QString>
#include <QWidget>

#include <memory>

class QLabel;

namespace Ui {
class CourseContentItem;
}

class CourseContentItem : public QWidget
{
    Q_OBJECT
public:
    // A word longer than this gets one line break at this position.
    static constexpr int kWordBreakAt = 22;

    explicit CourseContentItem(QWidget *parent = nullptr);
    ~CourseContentItem() override;

    void setWordPair(const QString &firstWord, const QString &secondWord, bool firstRow);
    void setSentence(const QString &sentence, bool firstRow);

    // "word", "sentence" or "none": the badge the row shows (empty before a setter ran).
    QString badge() const;
    QLabel *firstLabel() const;
    QLabel *secondLabel() const;

    static QString breakLongWord(const QString &word);

private:
    void setBadge(const QString &badge);

    std::unique_ptr<Ui::CourseContentItem> ui;
};
