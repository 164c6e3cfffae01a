#include "qt/dialog_extras.h"

#include <QGridLayout>
#include <QMenu>
#include <QToolButton>
#include <QWidgetAction>

namespace quorbit::qt {

int ExecWindowMenu(const std::vector<platform::WindowMenuItem>& items, const QPoint& at,
                   QWidget* parent) {
    if (items.empty())
        return 0;
    QMenu menu(parent);
    int chosen = 0;
    bool columns = false;
    for (std::size_t i = 1; i < items.size(); ++i)
        columns = columns || items[i].newColumn;
    if (!columns) {
        for (const auto& item : items) {
            QAction* a = menu.addAction(QString::fromStdString(item.text));
            a->setCheckable(true);
            a->setChecked(item.checked);
            const int id = item.id;
            QObject::connect(a, &QAction::triggered, &menu, [&chosen, id] { chosen = id; });
        }
    } else {
        // A QMenu has no column breaks of its own: the columns are a grid of
        // flat buttons inside one menu entry.
        auto* grid = new QWidget(&menu);
        auto* layout = new QGridLayout(grid);
        layout->setContentsMargins(2, 2, 2, 2);
        layout->setSpacing(0);
        int column = -1, row = 0;
        for (const auto& item : items) {
            if (item.newColumn || column < 0) {
                ++column;
                row = 0;
            }
            auto* b = new QToolButton(grid);
            b->setText(QString::fromStdString(item.text));
            b->setCheckable(true);
            b->setChecked(item.checked);
            b->setAutoRaise(true);
            b->setToolButtonStyle(Qt::ToolButtonTextOnly);
            b->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
            const int id = item.id;
            QObject::connect(b, &QToolButton::clicked, &menu, [&chosen, &menu, id] {
                chosen = id;
                menu.close();
            });
            layout->addWidget(b, row++, column);
        }
        auto* action = new QWidgetAction(&menu);
        action->setDefaultWidget(grid);
        menu.addAction(action);
    }
    menu.exec(at);
    return chosen;
}

} // namespace quorbit::qt
