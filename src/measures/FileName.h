#pragma once

#include <QString>

namespace vantorix {

// The character-overlap ratio 2M / L of two texts: M characters in common as multisets,
// L characters in both together; 1.0 when both are empty. Characters are Unicode code
// points, so one outside the Basic Multilingual Plane counts once. Symmetric.
double characterOverlapRatio(const QString& a, const QString& b);

} // namespace vantorix
