#pragma once

#include <QString>

namespace vantorix {

// The text of the help tab: twelve lines, each ending with a line break.
QString helpText();

} // namespace vantorix
