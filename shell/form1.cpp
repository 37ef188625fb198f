#include "shell/form1.h"

Form1::Form1(QWidget* parent) : QWidget(parent)
{
    setWindowTitle(QStringLiteral("Brimwell"));
    setFixedSize(536, 416);
}
