#include "app/BuiltinSettings.h"

#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[])
{
    Q_INIT_RESOURCE(resources);
    Q_INIT_RESOURCE(builtin);

    QApplication app(argc, argv);
    // An empty shell until the login windows exist.
    QWidget shell;
    shell.setObjectName(isStudentRole() ? QStringLiteral("studentloginwidget")
                                        : QStringLiteral("teacherloginwidget"));
    shell.setWindowTitle(QStringLiteral("pelto"));
    shell.resize(960, 600);
    shell.show();
    return app.exec();
}
