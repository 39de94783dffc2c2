#pragma once

#include "cache/FeatureCache.h"

#include <QStringList>

namespace vantorix::test {

// Collects the cache's warning lines while alive, instead of standard error.
class CacheWarningCapture {
  public:
    CacheWarningCapture() {
        setCacheWarningSink([this](const QString& line) { lines << line; });
    }
    ~CacheWarningCapture() { setCacheWarningSink({}); }
    CacheWarningCapture(const CacheWarningCapture&) = delete;
    CacheWarningCapture& operator=(const CacheWarningCapture&) = delete;
    QStringList lines;
};

} // namespace vantorix::test
