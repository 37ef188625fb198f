#pragma once

#include <QWidget>

// The main window. (Its controls and start-up come with the window work.)
class Form1 : public QWidget {
    Q_OBJECT
public:
    explicit Form1(QWidget* parent = nullptr);
};
