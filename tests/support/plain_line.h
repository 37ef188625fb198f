#pragma once

#include "core/code_page.h"

#include <QByteArray>
#include <QString>
#include <QStringDecoder>

// A list file's line decoded on its own, the plain way, to hold the readers
// against: UTF-8 when Qt's decoder finds no error in it and it does not begin
// with the mark, otherwise one code page character per byte.
inline QString plainLine(const QByteArray& line)
{
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless |
                                                    QStringConverter::Flag::ConvertInitialBom);
    const QString text = utf8(line);
    if (!utf8.hasError() && !line.startsWith("\xEF\xBB\xBF"))
        return text;
    return Core::CodePage::decode(line);
}
