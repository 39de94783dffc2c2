#pragma once

#include "Pipeline.h"
#include "common/AppState.h"
#include "common/Diagnostics.h"

#include <QString>

#include <functional>

namespace vantorix {

// The scan loop every scan shares. For each candidate, in enumeration order and inside
// one guard: take its result (opened, decoded and measured on a worker), count it, show
// the progress text, let the window process events, then `afterEvents` (threshold, row).
// Any failure writes "有图片不支持", calls `onFailure`, and the scan goes on.
// Returns the number of candidates counted.
template <class Result>
int scanLoop(AppState& state, OrderedPipeline<Result>& pipeline, const QString& progressPrefix,
             const std::function<void(const Candidate&, const Result&)>& afterEvents,
             const std::function<void(const Candidate&)>& onFailure = {}) {
    int count = 0;
    while (!state.window.closing() && !state.window.stopRequested()) {
        std::optional<typename OrderedPipeline<Result>::Item> item = pipeline.next();
        if (!item)
            break;
        try {
            if (item->error)
                std::rethrow_exception(item->error);
            ++count;
            state.window.setProgressText(progressPrefix + QString::number(count) + QStringLiteral("张"));
            state.window.processEvents();
            afterEvents(item->candidate, *item->value);
        } catch (...) {
            diag(QStringLiteral("有图片不支持"));
            if (onFailure)
                onFailure(item->candidate);
            if (state.candidateFailed)
                state.candidateFailed(item->candidate.pathText);
        }
    }
    return count;
}

inline const QString kProgressWalk = QStringLiteral("已处理");
inline const QString kProgressSingle = QStringLiteral("处理了");

} // namespace vantorix
