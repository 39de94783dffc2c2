#pragma once

#include "ResultTable.h"
#include "Window.h"

#include <QDate>
#include <QItemSelectionModel>
#include <QString>
#include <QStringList>

#include <array>
#include <functional>

namespace vantorix {

// The bound values. The window writes each one whenever its control is edited, so a
// command that reads one always sees what the control shows at that moment.
struct BoundValues {
    QString var1;          // sought picture
    QString var2;          // search folder
    QString var3 = "85";   // similarity threshold
    bool var5 = false;     // no-recursion option
    int numberChosen = 0;  // algorithm choice, 0..3
    bool var4_1 = false;   // auto-filter option
    QString var7 = "100";  // minimum size in KB
    QString var8_1 = "60"; // minimum width
    QString var8_2 = "40"; // minimum height
    QString var9_1;        // first date
    QString var9_2;        // last date
};

// The window-wide state the commands work on, for the whole run.
class AppState {
  public:
    explicit AppState(Window& window);

    Window& window;
    BoundValues values;
    ResultTable tree;
    QItemSelectionModel selection;
    QStringList ERRORlist;
    // Told of every candidate a scan could not read, also by the scans that keep no error
    // list; the window leaves it unset, the command-line program names the files.
    std::function<void(const QString& pathText)> candidateFailed;
    // The direction of each heading's next sort; true is descending.
    std::array<bool, kColumnCount> headingDescending{};

    // Selected rows, top to bottom.
    std::vector<int> selectedRows() const;
};

// The dates of the filter at start-up: seven days before today, and today.
std::pair<QString, QString> defaultDateRange(const QDate& today);

} // namespace vantorix
