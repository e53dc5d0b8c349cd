#pragma once

#include <QApplication>
#include <QStyle>
#include <QStyleOptionViewItem>
#include <QWidget>

// The style that draws a cell: its view's own, or the application's when the option names no view.
inline const QStyle* style_of(const QStyleOptionViewItem& option) {
    return option.widget != nullptr ? option.widget->style() : QApplication::style();
}
